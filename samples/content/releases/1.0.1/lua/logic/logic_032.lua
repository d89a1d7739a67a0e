-- lua/logic/logic_032.lua (1.0.0)
0	pet_126	5004
1	pet_399	9625
2	map_75	6498
3	shop_438	33150
4	quest_389	71001
5	mail_473	4557

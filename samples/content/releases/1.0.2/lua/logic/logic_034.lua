-- lua/logic/logic_034.lua (1.0.2)
0	rank_750	18179
1	shop_532	10551
2	guild_320	93048
3	guild_55	79396
4	quest_961	68225
5	shop_391	93390
6	pet_805	62880

-- lua/logic/logic_026.lua (1.0.0)
0	mail_671	89265
1	item_946	36556
2	map_270	74893
3	skill_254	79516
4	mail_89	98433
5	mail_529	31781
6	rank_228	82051

-- lua/logic/logic_019.lua (1.0.2)
0	rank_453	64894
1	map_459	23575
2	quest_352	89722
3	hero_230	77051
4	pet_594	71264
5	rank_801	52342
6	mail_228	68914

-- lua/logic/logic_005.lua (1.0.0)
0	rank_61	73963
1	map_96	19216
2	mail_585	66016
3	guild_224	8042
4	guild_41	14999
5	guild_234	83786

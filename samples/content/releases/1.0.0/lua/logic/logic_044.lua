-- lua/logic/logic_044.lua (1.0.0)
0	map_548	36870
1	guild_110	14827
2	skill_23	63223
3	hero_687	14737
4	map_390	14145
5	skill_707	45009

-- lua/logic/logic_058.lua (1.0.0)
0	item_387	25691
1	quest_643	17652
2	rank_462	36030
3	map_674	15314
4	skill_996	52763
5	shop_791	20623
6	guild_384	26151

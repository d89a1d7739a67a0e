-- lua/logic/logic_025.lua (1.0.0)
0	guild_615	50804
1	rank_95	59980
2	mail_609	85218
3	map_646	28276
4	guild_335	40767
5	quest_420	84450
6	hero_161	36513

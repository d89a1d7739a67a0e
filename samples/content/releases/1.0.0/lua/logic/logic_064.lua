-- lua/logic/logic_064.lua (1.0.0)
0	shop_633	82029
1	map_888	52553
2	guild_685	72567
3	item_245	23871
4	guild_143	20693
5	pet_428	52307

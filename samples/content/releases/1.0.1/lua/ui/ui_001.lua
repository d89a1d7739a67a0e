-- lua/ui/ui_001.lua (1.0.0)
0	pet_8	84505
1	quest_463	27985
2	guild_338	55743
3	shop_185	71844

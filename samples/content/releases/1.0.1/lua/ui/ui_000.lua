-- lua/ui/ui_000.lua (1.0.0)
0	hero_903	58084
1	guild_20	20097
2	guild_623	74344
3	hero_835	93114
4	quest_965	44052

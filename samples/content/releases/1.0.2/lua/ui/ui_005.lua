-- lua/ui/ui_005.lua (1.0.2)
0	map_492	50937
1	hero_572	97700
2	guild_592	11901
3	map_711	85022

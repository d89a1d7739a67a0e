-- lua/logic/logic_066.lua (1.0.2)
0	mail_961	73370
1	guild_845	35739
2	mail_805	27472
3	quest_92	69138

-- lua/logic/logic_012.lua (1.0.0)
0	item_110	83255
1	skill_710	42828
2	skill_983	37460
3	item_938	77947
4	quest_103	94027
5	pet_727	78746

-- lua/logic/logic_059.lua (1.0.1)
0	map_450	33408
1	skill_152	63266
2	skill_946	33995
3	shop_278	38814

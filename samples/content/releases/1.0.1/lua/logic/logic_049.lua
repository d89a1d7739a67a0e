-- lua/logic/logic_049.lua (1.0.0)
0	pet_636	58150
1	guild_20	904
2	mail_843	44786
3	hero_738	5661
4	skill_111	98979
5	shop_908	77488
6	shop_100	32533

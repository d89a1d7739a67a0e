-- lua/logic/logic_032.lua (1.0.2)
0	rank_403	54778
1	mail_537	28667
2	quest_694	59669
3	item_817	60028
4	mail_970	48280
5	mail_278	79366

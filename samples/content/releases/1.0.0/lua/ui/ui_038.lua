-- lua/ui/ui_038.lua (1.0.0)
0	mail_422	66372
1	rank_557	15012
2	rank_679	34403
3	rank_538	66617

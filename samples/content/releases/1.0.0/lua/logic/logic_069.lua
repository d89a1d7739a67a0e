-- lua/logic/logic_069.lua (1.0.0)
0	mail_883	27888
1	mail_478	9742
2	pet_654	83628
3	mail_615	54657

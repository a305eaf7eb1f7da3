RECODE         A=B
RECODE         A B 1
RECODE         A THRU 
RECODE         TO (1=2)
MISSING VALUES BLANK (9)
RECODE         1
RECODE         A (1=ABS)
MISSING VALUES A=(1)
RECODE         A (1) LONGNAMEXYZ (2)
RECODE         A (1)
               EQ (2)
COUNT          X = Y GT (1)
COUNT          X = Y GT(1)

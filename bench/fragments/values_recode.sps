RECODE         AGE (LO THRU 20=1)(21 THRU 40=2)
               (41 THRU HI=3) INCOME (BLANK=0)
COUNT          NKIDS=KID1 TO KID5 (1)
MISSING VALUES V1 TO V5 (9)/V6 (0,99)
RECODE         SEX ('M'=1)('F'=2)(CONVERT)
RECODE         NAME ('SMITH AND   
               JONES'=1)
RECODE         A=B
               (1=2)

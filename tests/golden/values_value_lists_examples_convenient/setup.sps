RECODE         AGE (LO THRU 20=1)(21 THRU HI=2)
RECODE         V1 TO V3 (1,2=1)(BLANK=9)
RECODE         SEX ('M'=1)('F'=2)
COUNT          NKIDS=KID1 TO KID5 (1)
MISSING VALUES V1 TO V5 (9)/V6 (0,99)
RECODE         V4 (CONVERT)
RECODE         A (1=2)

               (2=3)
RUN NAME       AFTER

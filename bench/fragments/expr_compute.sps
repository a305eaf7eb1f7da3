COMPUTE        X = A + B*2
COMPUTE        TOTAL = INCOME1 + INCOME2 + INCOME3 + INCOME4 + INCOME5 + INC6
               + INCOME7 + INCOME8 + INCOME9 + SQRT(ABS(DEBT1 - DEBT2))*100
COMPUTE        NAME = 'a string literal that runs on
               to the next line, with ''doubled'' quotes'
COMPUTE        RATIO = (A - B) / (C + D) ** 2 + LG10(E) - YRMODA(Y,M,D)
IF             (AGE GE 18 AND SEX EQ 1) ADULT = 1
IF             (AGE GE 18 AND
               SEX EQ 2) ADULT = 2 * WEIGHT

DO IF          ((REGION EQ 1 OR REGION EQ 2) AND (INCOME GT 10000 AND
               STATUS NE 9) OR NOT (AGE LT 18 OR AGE GT 65) AND
               CODE EQ 'ABC''DEF')
ELSE IF        (X EQ BLANK OR Y EQ -0)
SELECT IF      (ABS(X - Y) GT 1 AND (Z + 1) LE 100)
REJECT IF      (NAME EQ 'a name with (parentheses)')
*SELECT IF     (A EQ 1 AND B EQ 2 AND C EQ 3 AND D EQ 4 AND E EQ 5 AND F EQ 6)

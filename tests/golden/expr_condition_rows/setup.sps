DO IF          ((A EQ 1) AND (B GT 2))
REJECT IF      (NOT SEX EQ BLANK)
SELECT IF      (AGE GE 18 AND
               SEX EQ 2)
SELECT IF      (NAME EQ 'ab
               cd')
DO IF          (ABS(X) GT 1)
ELSE IF        (X EQ -0)
DO IF          (S EQ '(x')
ELSE IF        (X GE LO AND Y LE HI)   
SELECT IF      (A EQ 1 AND NOT (B EQ 2 OR C NE 3))
DO IF
               (A EQ 1)
DO IF

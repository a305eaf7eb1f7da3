COMPUTE        X = A + B*2
IF             (A EQ 1) X = 1
IF             (A EQ 1 AND B EQ 2) Y = X
DO IF          ((A EQ 1) AND (B GT 2))
ELSE IF        (A EQ 1 OR B = 2)
COMPUTE        X = A +

               B
DO IF          ((A EQ 1)
END REPEAT

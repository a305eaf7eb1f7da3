IF             (A EQ 1) X = 1
IF             (A EQ 1 AND
               B EQ 2) X = 1
IF             (A EQ 1)X=1
IF             (A EQ 1)
               X = 1
IF             (A EQ 1) X =
               A + 1
IF
               (A EQ 1) X = 2
IF             (A EQ 1)
COMPUTE        Y = 2

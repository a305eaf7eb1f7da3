COMPUTE        X = A EQ 1
               B = 2
COMPUTE        (X) = 1
COMPUTE        X = A = 1
COMPUTE        X + 1
               Y = 3
COMPUTE        ABS = 1
COMPUTE        X Y=1
COMPUTE        VERYLONGNAME = 1
IF             (A EQ 1) X = A OR B
               Y = 2
COMPUTE        X = 1

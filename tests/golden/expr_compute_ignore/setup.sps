COMPUTE        X = A + B*2
COMPUTE        low = sqrt(x) + ABS(y)
IF             (A EQ 1) X = 1
IF             (A EQ 1) X = A + 1
DO IF          (A EQ 1)

DO IF          ((A EQ 1)
COMPUTE        X = 1
SELECT IF      (A EQ 1 AND
COMPUTE        Y = 2
SELECT IF      (NAME EQ 'abc
IF             (A EQ 1
DO IF          (A EQ

DO IF          ((A EQ 10)AND(B GT 2))
DO IF          (A EQ 1)+2
COMPUTE        X = (A+1)*-2.5/B
COMPUTE        S = 1+'a'
IF             (A EQ 1)X=-1
SELECT IF      ((A+1)GT(B*2))

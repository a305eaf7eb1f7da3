DO IF          (X+(Y EQ 1))
DO IF          (ABS(X EQ 1))
DO IF          (A+(B EQ 1 AND C EQ 2))
SELECT IF      ((A+1) GT (B*2))

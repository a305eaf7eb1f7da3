SELECT IF      A EQ 1
               (B EQ 2)
SELECT IF      'A' EQ 1
SELECT IF      1 EQ A
DO IF          (A EQ B EQ 1)
DO IF          (EQ 1)
DO IF          (A EQ)
DO IF          (A)
DO IF          (A EQ 1) B
DO IF          (A EQ 1)
               B
               C
DO IF          (a eq 1)
IF             (A EQ 1 OR) X = 1
               Y = 2
DO IF          (A EQ 1 AND OR B EQ 1)
DO IF          (A AND B EQ 1)
DO IF          (A EQ LONGERTHAN8)
ELSE IF        (A EQ 1)

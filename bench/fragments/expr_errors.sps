COMPUTE        X = A EQ 1
               Y = 2
SELECT IF      A EQ 1
DO IF          ((A EQ 1)
COMPUTE        X = 'an unfinished literal
IF             (A EQ B EQ 1) X = 1
               AND A CONTINUATION THAT IS COPIED
DO IF          (A EQ 1) B

DO IF          ((A EQ 1) AND (EQ 2))
DO IF          (A EQ 1 AND B)
DO IF          (A GT 1 OR
               LT 9)

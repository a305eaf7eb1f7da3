PRINT FORMATS  A (2)/B (6)/C (6.5)/D (7)/E (10)/F (A)/G (a)/H (BLANK)
PRINT FORMATS  I (0)/J (A8)/K ( 6.0 )/L (007)/M (98.250)/N (-9)/O (+7)
PRINT FORMATS  P (2
               )
PRINT FORMATS  Q (1
                 2  ) ,, /R
               (3),
               , 
               /S (99999999999999999999)
PRINT FORMATS  T U
               (1)

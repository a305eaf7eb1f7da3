PRINT FORMATS  V1 TO V3 (2)/NAME (A)/INCOME (8)
ASSIGN MISSING V1 TO V3 (9)/V4 (99)
ASSIGN MISSING X (9)
               / Y (8)
ASSIGN MISSING
PRINT FORMATS
ASSIGN MISSING A B
               C (1)  ,,
                 , / D
               (2)/

ASSIGN MISSING V1 TO V3 (9)/V4 (99)
ASSIGN MISSING A (1)

               / B (2)

PRINT FORMATS  X (2)/

               Y (A)

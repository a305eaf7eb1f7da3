ASSIGN MISSING V1 TO V3 (9)/V4 (99)/
               INCOME (-1)
ASSIGN MISSING A (1
               )

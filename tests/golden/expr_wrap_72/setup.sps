NUMBERED
COMPUTE        TOTAL = VAR1 + VAR2 + VAR3 + VAR4 + VAR5 + VAR6
               + VAR7 + V8 + 12 + 2
COMPUTE        TOTAL = VAR1 + VAR2 + VAR3 + VAR4 + VAR5 + VAR6
               + VAR7 + VAR8 + VAR9 + 2 + VAR10 + VAR11*3
COMPUTE        S = 'a literal cut at column seventy-two by the numbered rule 12345678

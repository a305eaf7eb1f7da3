COMPUTE        X = A + B*2
COMPUTE        Y=SQRT(X)+LG10(Z)
COMPUTE        S = 'it''s'
COMPUTE        X = A+'b'
COMPUTE        X = 12
               34
COMPUTE        D = YRMODA(Y,M,D)
COMPUTE        low = sqrt(x) + ABS(y)
COMPUTE        P = A**2 + B* *2
COMPUTE        X = 'a'+1
COMPUTE        Z = -1.5E+3

COMPUTE        X =
COMPUTE        X = 'abc
COMPUTE        X
IF             (A EQ 1) X
COMPUTE
COMPUTE        S = 'ab  
               cd' + 'x'
COMPUTE        T = "say ""hi"""
COMPUTE        U = "it's" + 'a"b'
COMPUTE        X = 'open at the end

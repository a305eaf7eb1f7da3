COMPUTE        X = 1
COMPUTE        ABCDEFGHIJ = 1
               MORE
COMPUTE        (X) = 1
COMPUTE        STOP. = 1
               + REPORT.
COMPUTE        REPORT. = A EQ 1
RUN NAME       END

COMPUTE        STOP. = 1
COMPUTE        X = REPORT. + 1
DO IF          (REPORT. EQ 1 AND STOP. EQ 1)
COMPUTE        Y = 'REPORT.'

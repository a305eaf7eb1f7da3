FREQUENCIES    GENERAL=AGE
               /STATISTICS=ALL
compute        X = 1
               Y
COMPUTEX = A
               MORE
COMMENTS       TEXT
IFFY

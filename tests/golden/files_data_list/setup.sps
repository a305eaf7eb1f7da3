DATA LIST      FIXED(2)/1 ID 1-3 /2 AGE 5-6
DATA LIST      /ID 1-3
DATA LIST      ID 1-3 AGE 5-6
DATA LIST      FIXED( 3 )
               / A 1
               B 2
DATA LIST
               FIXED
               (2)
               /X 1
DATA LIST      FIXED /

GET FILE
SAVE FILE
DATA LIST      /ID 1-3
GET FILE       FIRST
               MORE
               EVEN MORE
GET FILE

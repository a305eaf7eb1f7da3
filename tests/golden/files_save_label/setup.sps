KEEP VARS      A
SAVE FILE      (X)
SAVE FILE      NEWFILE My label
               continues here/ COMPRESSED ignored
SAVE FILE      LAST/ not a label
SAVE FILE      NAME , ,
SAVE FILE      COMPRESSED
               file
               , first, label ,  
               / X

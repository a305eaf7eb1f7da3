VALUE LABELS   X (1)/Y (2)B
VALUE LABELS   X (1,2) A
VALUE LABELS   X (1)
               YES IT IS
VALUE LABELS   X (1)FIRST  
               SECOND (2)NO
VALUE LABELS   A B
               C (1)ONE
VALUE LABELS   X (1)ONE (A) (2)TWO
VALUE LABELS   X (9)
VALUE LABELS   X=(1)EQUAL/ Y (  -0  ) NONE /
VALUE LABELS   Y (1) ONE,  
                 TWO   
               THREE /Z (2)X

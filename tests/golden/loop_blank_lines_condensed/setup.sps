RUN NAME       A

COMMENT        C1

               C2
      
TASK NAME      B



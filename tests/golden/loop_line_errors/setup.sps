               X = 1
 BAD      TEXT
RUN NAME   TITLE
               MORE
TASK NAME      PART ONE
               SECOND
               THIRD
N OF CASES     50
         X
               AFTER

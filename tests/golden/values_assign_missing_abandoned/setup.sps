ASSIGN MISSING X (9)/
               Y (8) Z
               COPIED
RUN NAME       AFTER

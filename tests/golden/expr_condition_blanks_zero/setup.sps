ELSE IF        (X EQ -0)
SELECT IF      (X EQ BLANK OR (-0 NE Y))

RUN NAME       <script>alert(1)</script>
COMMENT        <img src=x onerror=alert(1)>
FILE NAME      PANEL83, "</td></tr></table><a href=x onclick=alert(1)>
VARIABLE LIST  ID SEX
INPUT FORMAT   FIXED(F4.0,F1.0)
COMPUTE        SCORE =
FREQUENCIES    GENERAL=SEX
READ INPUT DATA

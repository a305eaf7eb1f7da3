RUN NAME       NUMBERED CARDS OF THE 1983 PANEL
NUMBERED
FILE NAME      PANEL83                                                  00000010
INPUT MEDIUM   CARD                                                     00000020
VARIABLE LIST  ID REGION SEX AGE                                        00000030
INPUT FORMAT   FIXED(F4.0,F1.0,F1.0,F2.0)                               00000040
VAR LABELS     REGION REGION OF RESIDENCE/ SEX SEX OF RESPONDENT/       00000050 AGE AGE IN YEARS
COMPUTE        OLD = AGE - 64                                           00000060
READ INPUT DATA                                                         00000070
00011124                                                                00000080
00022235                                                                00000090  WAVE2 INTERVIEWER REMARK
END INPUT DATA                                                          00000100
FREQUENCIES    GENERAL=SEX REGION                                       00000110

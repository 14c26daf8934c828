10 REM Times table: an old numbered program keeps its line numbers.
20 INPUT "WHICH TABLE"; T
30 FOR I = 1 TO 12
40 GOSUB SHOWROW
50 NEXT I
60 INPUT "ANOTHER TABLE (Y/N)"; A$
70 IF A$ = "Y" THEN GOTO 20
80 END
REM New code below carries no numbers: it is numbered on from 81.
SHOWROW:
        PRINT I; "TIMES"; T; "IS"; I * T
        RETURN

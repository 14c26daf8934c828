REM A small counting loop with a subroutine, written with labels.
        PRINT "COUNTING TO FIVE"
        N = 0
LOOP:   N = N + 1
        GOSUB SHOW          REM print the current value
        IF N < 5 THEN GOTO LOOP
        PRINT "DONE"
        END
SHOW:   PRINT "N ="; N
        RETURN

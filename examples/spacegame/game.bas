REM Space game: the main program. The subroutines stand in lib/, which the
REM Makefile names with --include-dir; make game.out builds it.
#include "screen.bas"
#include "sound.bas"
START:  GOSUB TITLE
        SCORE = 0
ROUND:  GOSUB CHIME
        PRINT "SCORE"; SCORE
        INPUT "AGAIN (Y/N)"; A$
        IF A$ = "Y" THEN SCORE = SCORE + 1: GOTO ROUND
#ifdef DEBUG
        PRINT "DEBUG: LAST SCORE"; SCORE
#endif
        END

REM Screen routines, shared by the programs of this folder.
#ifndef SCREEN_BAS
#define SCREEN_BAS
        GOTO SCREEN_END
TITLE:  GOSUB WIPE
        PRINT "*** SPACE GAME ***"
        RETURN
WIPE:   PRINT CHR$(12);
        RETURN
SCREEN_END:
#endif

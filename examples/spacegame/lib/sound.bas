REM Sound routines.
        GOTO SOUND_END
CHIME:  PRINT CHR$(7);
        RETURN
SOUND_END:

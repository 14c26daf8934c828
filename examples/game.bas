REM Guess the number: a game loop with subroutines.
        RANDOMIZE TIMER
NEWGAME: GOSUB PICK
        T = 0
TURN:   GOSUB ASK
        T = T + 1               REM one more turn used
        IF G = S THEN GOTO WON
        IF G < S THEN PRINT "HIGHER" ELSE PRINT "LOWER"
        IF T < 7 THEN GOTO TURN
        PRINT "NO MORE TURNS. THE NUMBER WAS"; S
        GOTO AGAIN
WON:    PRINT "RIGHT IN"; T; "TURNS!"
AGAIN:  INPUT "PLAY AGAIN (Y/N)"; A$
        IF A$ = "Y" OR A$ = "y" THEN GOTO NEWGAME
        END

REM ----- subroutines -----
REM Picks the secret number S.
PICK:
        S = INT(RND(1) * 100) + 1
        PRINT "I AM THINKING OF A NUMBER FROM 1 TO 100"
        RETURN
REM Asks for a guess G until it is in range.
ASK:
        INPUT "YOUR GUESS"; G
        IF G < 1 OR G > 100 THEN PRINT "FROM 1 TO 100, PLEASE": GOTO ASK
        RETURN

REM Unit converter: a menu that branches with ON ... GOTO.
REM GOTO replaces only the first target of the list; every later
REM target carries the XX marker. XX also marks a target after THEN.
MENU:   PRINT
        PRINT "UNIT CONVERTER"
        PRINT "1  INCHES TO CENTIMETRES"
        PRINT "2  POUNDS TO KILOGRAMS"
        PRINT "3  FAHRENHEIT TO CELSIUS"
        PRINT "4  QUIT"
        INPUT "CHOICE"; C
        IF C < 1 OR C > 4 THEN XX BAD
        ON C GOTO INCHES,XX POUNDS,XX FAHREN,XX QUIT

INCHES: INPUT "INCHES"; V
        PRINT V; "IN ="; V * 2.54; "CM"
        GOTO MENU
POUNDS: INPUT "POUNDS"; V
        PRINT V; "LB ="; V * 0.4536; "KG"
        GOTO MENU
FAHREN: INPUT "DEGREES F"; V
        PRINT V; "F ="; (V - 32) * 5 / 9; "C"
        GOTO MENU
BAD:    PRINT "PLEASE TYPE 1, 2, 3 OR 4"
        GOTO MENU
QUIT:   PRINT "GOODBYE"
        END

/ seven_segment: counts 0 to 9 on a seven-segment digit on port 0, then
/ lights only its decimal point and stops.
/ Bits 0 to 6 of the port light segments a to g, bit 7 the point:
/        a            a = 1   b = 2   c = 4   d = 8
/      f   b          e = 16  f = 32  g = 64  point = 128
/        g
/      e   c          In the web page, show port 0 as "7-segment".
/        d   .
$DIGIT 0
$PAUSE 20
        mov 63,r0           / 0: a b c d e f
        out $DIGIT
        wait $PAUSE
        mov 6,r0            / 1: b c
        out $DIGIT
        wait $PAUSE
        mov 91,r0           / 2: a b d e g
        out $DIGIT
        wait $PAUSE
        mov 79,r0           / 3: a b c d g
        out $DIGIT
        wait $PAUSE
        mov 102,r0          / 4: b c f g
        out $DIGIT
        wait $PAUSE
        mov 109,r0          / 5: a c d f g
        out $DIGIT
        wait $PAUSE
        mov 125,r0          / 6: a c d e f g
        out $DIGIT
        wait $PAUSE
        mov 7,r0            / 7: a b c
        out $DIGIT
        wait $PAUSE
        mov 127,r0          / 8: every segment
        out $DIGIT
        wait $PAUSE
        mov 111,r0          / 9: a b c d f g
        out $DIGIT
        wait $PAUSE
        mov 128,r0          / the point alone
        out $DIGIT
        stop
        end

/ countdown: shows 5, 4, 3, 2, 1 on port 0, then stops.
$START 5
$DISPLAY 0
        mov $START,r0
#loop
        out $DISPLAY        / the value goes to port 0
        dec r0
        jnz #loop
        stop
        end

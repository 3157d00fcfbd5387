/ port_counter: counts from 1 to 5 on port 0, pausing after every step.
/ Idea: OUT writes a port, WAIT pauses for a number of milliseconds.
/ Run it with "zorvi port_counter.bin -p2": the port view shows the
/ registers and ports only when a port has just been written.
$LAST 5
$PAUSE 20
        clear r0
#next
        inc r0
        out 0               / port 0 := R0
        wait $PAUSE         / 20 ms
        cmp $LAST           / Z := 1 once R0 = 5
        jnz #next
        stop
        end

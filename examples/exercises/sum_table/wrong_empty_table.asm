/ sum_table, a wrong solution: the loop runs before it tests the count, so
/ an empty table is taken for one of 256 bytes (DEC R3 goes from 0 to 255).
        clear r2
        in 3
        mov r0,r3
#loop
        mov (r1+),r0
        add r0,r2
        dec r3
        jnz #loop
        mov r2,r0
        out 0
        stop
        end

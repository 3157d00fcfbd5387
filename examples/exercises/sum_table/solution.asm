/ sum_table, a right solution: R0 := the sum of the table that R1 points
/ at; the device on port 3 says how many bytes it holds.
        clear r2            / R2 holds the sum
        in 3                / R0 := the number of bytes; Z := 1 when none
        mov r0,r3           / R3 counts them down (MOV keeps Z)
        jz #done            / an empty table sums to 0
#loop
        mov (r1+),r0        / R0 := next byte; R1 := R1 + 1
        add r0,r2           / R2 := R0 + R2, modulo 256
        dec r3
        jnz #loop
#done
        mov r2,r0
        out 0               / the sum, once
        stop
        end

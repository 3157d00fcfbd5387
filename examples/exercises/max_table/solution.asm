/ max_table, the teacher's solution: R3 := the largest of the value that
/ the device on port 3 hands and the R2 bytes of the table at R1.
        in 3                / R0 := the floor, read once
        mov r0,r3           / R3 holds the largest so far
#loop
        mov (r1+),r0        / R0 := next byte; R1 := R1 + 1
        cmp r0,r3           / S := R0 > R3
        jns #smaller
        mov r0,r3           / a larger one
#smaller
        dec r2
        jnz #loop
        mov r3,r0
        out 1               / the largest, once
        stop
        end

/ max_table, right on every case, with a path for an empty table that no
/ case takes: the coverage report names its lines.
        in 3                / R0 := the floor, read once
        mov r0,r3           / R3 holds the largest so far
        mov r2,r0
        cmp 0               / Z := 1 when the table is empty
        jz #empty
#loop
        mov (r1+),r0
        cmp r0,r3
        jns #smaller
        mov r0,r3
#smaller
        dec r2
        jnz #loop
        mov r3,r0
        out 1
        stop
#empty
        mov r3,r0           / the floor alone
        out 1
        stop
        end

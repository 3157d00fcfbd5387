/ max_table, wrong: reads port 3 again for every byte instead of once.
#loop
        in 3
        mov r0,r3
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
        end

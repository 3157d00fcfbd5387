/ max_table, wrong: never reads the floor and counts on R3 starting at 0;
/ the case that ends on a larger byte is never taken by its branch.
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
        end

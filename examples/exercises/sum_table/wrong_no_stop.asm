/ sum_table, a wrong solution: it forgets STOP. After OUT the machine runs
/ on through the zeros behind the code (MOV R0,R0), wraps round to address
/ 0 and starts over, writing port 0 again and again until the step limit.
        clear r2
        in 3
        mov r0,r3
        jz #done
#loop
        mov (r1+),r0
        add r0,r2
        dec r3
        jnz #loop
#done
        mov r2,r0
        out 0
        end

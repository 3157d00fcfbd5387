/ io: adds the values read from port 3 until a 0 comes, then shows the sum
/ on port 1.
        clear r1
#read
        in 3            / R0 := the next value on port 3
        jz #done
        add r0,r1       / R1 := R0 + R1
        jmp #read
#done
        mov r1,r0
        out 1
        stop
        end

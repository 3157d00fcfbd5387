/ flags: what CMP and ADD leave in the flags S, Z and C, and the jumps
/ that test them.
/ Idea: CMP sets S when R0 is above the operand and Z when they are equal;
/ ADD sets C when the sum does not fit in a byte and keeps S as it was.
/ Port 0 tells how 150 compares with 100: 1 below, 2 equal, 3 above.
/ Port 1 tells whether 200 + 100 gave a carry: 0 no, 1 yes.
        mov 150,r0
        cmp 100
        js #above           / S = 1: R0 > 100
        jz #equal           / Z = 1: R0 = 100
        mov 1,r0
        jmp #compared
#equal
        mov 2,r0
        jmp #compared
#above
        mov 3,r0
#compared
        out 0
        mov 200,r1
        mov 100,r2
        add r1,r2           / 300: R2 := 44, C := 1
        jc #carry
        mov 0,r0
        jmp #shown
#carry
        mov 1,r0
#shown
        out 1
        stop
        end

/ subroutine: a routine that triples R0, called twice.
/ Idea: CALL pushes the return address and jumps, RET pops it; PUSH and
/ POP keep a register the routine needs as scratch. Return addresses and
/ pushed registers share one stack, which starts at address 255.
/ The routine stands before the main program, so the program ends with
/ its STOP and every byte of it is reached from address 0.
        jmp #main
/ triple: R0 := 3 * R0; R1 is kept, the flags are not
#triple
        push r1
        mov r0,r1
        add r1,r0           / R0 := R1 + R0, twice the old R0
        add r1,r0           / three times
        pop r1
        ret
#main
        mov 3,r0
        mov 77,r1           / survives both calls
        call #triple
        out 0               / 9
        call #triple
        out 1               / 27
        stop
        end

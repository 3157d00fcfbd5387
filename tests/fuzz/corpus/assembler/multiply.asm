/ multiply: 13 times 11 by repeated addition.
/ Idea: the processor has no multiplication; add the multiplicand to the
/ product once for every unit of the multiplier.
/ The loop tests the multiplier after the first addition, so a multiplier
/ of 0 would run 256 times.
$A 13
$B 11
        mov $A,r1           / multiplicand
        mov $B,r3           / multiplier: the additions still to do
        clear r2            / product
#loop
        add r1,r2           / R2 := R1 + R2
        dec r3
        jnz #loop
        mov r2,r0
        out 0               / port 0 shows 143
        stop
        end

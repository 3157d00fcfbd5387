/ copy_block: copies four bytes from address 100 to address 200.
/ Idea: MOV (R1+),(R2+) copies the byte at R1 to R2 and adds 1 to R0, R1
/ and R2, so R0 counts the bytes copied on its own.
$COUNT 4
/ the block to copy: the codes of the letters Z, O, R, V
        mov 90,r0
        mov r0,(100)
        mov 79,r0
        mov r0,(101)
        mov 82,r0
        mov r0,(102)
        mov 86,r0
        mov r0,(103)
/ the copy
        clear r0            / bytes copied so far
        mov 100,r1          / from
        mov 200,r2          / to
#copy
        mov (r1+),(r2+)
        cmp $COUNT          / Z := 1 once R0 = 4
        jnz #copy
/ read the copy back into the registers to show it
        mov (200),r0
        mov (201),r1
        mov (202),r2
        mov (203),r3
        stop
        end

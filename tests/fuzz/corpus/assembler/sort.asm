/ sort: sorts four bytes in memory into ascending order (bubble sort).
/ Idea: CMP Ra,Rb sets S when Ra > Rb, and a pass that swapped nothing
/ ends the sort. MOV (R1),R0 and MOV R0,(R1) read and write through R1.
$TABLE 200
$LAST 203
/ the bytes to sort: 40, 10, 30, 20 at addresses 200 to 203
        mov 40,r0
        mov r0,(200)
        mov 10,r0
        mov r0,(201)
        mov 30,r0
        mov r0,(202)
        mov 20,r0
        mov r0,(203)
#pass
        clear r3            / no swap yet in this pass
        mov $TABLE,r1
#step
        mov (r1),r0         / R0 := this byte
        inc r1
        mov (r1),r2         / R2 := the next one
        cmp r0,r2           / S := 1 when they are out of order
        jns #ordered
        mov r0,(r1)         / swap them
        dec r1
        mov r2,(r1)
        inc r1
        mov 1,r3            / remember the swap
#ordered
        mov r1,r0
        cmp $LAST           / R1 at the last byte: the pass is over
        jnz #step
        mov r3,r0
        cmp 0
        jnz #pass           / something moved: one more pass
/ show the sorted bytes in the registers
        mov (200),r0
        mov (201),r1
        mov (202),r2
        mov (203),r3
        stop
        end

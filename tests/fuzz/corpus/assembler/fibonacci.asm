/ fibonacci: stores the Fibonacci numbers 1, 1, 2, 3, 5, ... from address
/ 200 on, as long as they fit in a byte.
/ Idea: MOV R0,(R2+) stores R0 and moves R2 on; the carry of ADD ends the
/ loop when a number no longer fits (377 > 255).
$TABLE 200
        mov $TABLE,r2       / where the next number goes
        clear r1            / the number before the current one
        mov 1,r0            / the current number
#next
        mov r0,(r2+)        / store it
        mov r0,r3
        add r1,r0           / R0 := R1 + R0, the next number
        mov r3,r1
        jnc #next           / until the sum overflows
/ thirteen numbers stand at 200 to 212; show the seventh and the last
        mov (206),r0
        out 0               / 13
        mov (212),r0
        out 1               / 233
        stop
        end

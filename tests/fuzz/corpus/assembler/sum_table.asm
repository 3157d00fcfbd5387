/ sum_table: adds up a table of five bytes in memory and shows the sum.
/ Idea: MOV (R1+),R0 reads the byte R1 points at, then moves R1 on.
/ The assembler has no data directive, so the program writes its table
/ at address 200 first: 12, 7, 30, 1, 50.
$TABLE 200
$COUNT 5
        mov 12,r0
        mov r0,(200)
        mov 7,r0
        mov r0,(201)
        mov 30,r0
        mov r0,(202)
        mov 1,r0
        mov r0,(203)
        mov 50,r0
        mov r0,(204)
/ the sum
        mov $TABLE,r1       / R1 points at the first entry
        mov $COUNT,r3       / R3 counts the entries left
        clear r2            / R2 holds the sum
#loop
        mov (r1+),r0        / R0 := next entry; R1 := R1 + 1
        add r0,r2           / R2 := R0 + R2
        dec r3
        jnz #loop
        mov r2,r0
        out 0               / port 0 shows the sum, 100
        stop
        end

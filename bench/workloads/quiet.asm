/ Benchmark workload for --quiet --no-wait: the two nested loops of
/ loops.asm inside a third one of 64 rounds, counted in memory at address
/ 210. It runs 96,144,323 instructions and ends at STOP, with 16,000 writes
/ to port 1.
        MOV 64,R0
        MOV R0,(210)
#ROUND
        MOV 250,R3
#OUTER
        MOV 250,R2
#MIDDLE
        MOV R2,R0
        MOV 7,R1
        ADD R1,R0
        PUSH R0
        PUSH R3
        CALL #WORK
        POP R3
        POP R1
        MOV R1,(200)
        CMP R1,R2
        JNC #SKIP1
        INC R1
#SKIP1
        MOV (200),R0
        SUB R2,R0
        JS #SKIP2
        DEC R0
#SKIP2
        MOV R0,(201)
        DEC R2
        JNZ #MIDDLE
        MOV R3,R0
        OUT 1
        DEC R3
        JNZ #OUTER
        MOV (210),R0
        DEC R0
        MOV R0,(210)
        JNZ #ROUND
        STOP
#WORK
        MOV R0,R3
        CMP 128
        JS #WHIGH
        ADD R3,R0
        JMP #WEND
#WHIGH
        SUB R3,R0
        INC R0
#WEND
        MOV R0,(202)
        RET
        END

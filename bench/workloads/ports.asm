/ Benchmark workload for the port view (mode 2): 1,000 writes to port 2,
/ each followed by a port display, and between them many writes to port
/ numbers 200 and 77, which have no port and so show nothing. It runs
/ 1,004,413 instructions and ends at STOP.
        MOV 4,R3
#TOP
        MOV 250,R2
#MID
        MOV 80,R1
#INNER
        MOV R1,R0
        ADD R2,R0
        OUT 200
        XOR 85
        CMP 128
        JS #HIGH
        INC R0
#HIGH
        PUSH R1
        MOV 77,R1
        OUT R0,(R1)
        POP R1
        DEC R1
        JNZ #INNER
        MOV R2,R0
        OUT 2
        DEC R2
        JNZ #MID
        DEC R3
        JNZ #TOP
        STOP
        END

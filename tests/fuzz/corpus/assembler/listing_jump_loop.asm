/DIREC_000
        MOV 005,R0
        JMP 000
        STOP
        END


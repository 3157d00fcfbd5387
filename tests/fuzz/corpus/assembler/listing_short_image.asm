        INC R0
        MOV 255,R0

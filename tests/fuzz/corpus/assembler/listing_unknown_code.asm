        JMP 004
        INC R0
        INC R0
/DIREC_004

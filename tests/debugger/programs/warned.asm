/ warned: it assembles, with three mistakes the assembler warns about
        mov 300,r0      / 44: 300 does not fit in a byte
	inc r0
+dec r0
        out 0
        end

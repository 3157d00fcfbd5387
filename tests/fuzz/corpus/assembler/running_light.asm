/ running_light: one lit bit runs across port 0, to the left and back,
/ then three masks combine bit patterns on ports 1 and 2.
/ Idea: RL and RR shift R0 (zeros come in, bits that leave are lost, and
/ Z tells when nothing is left); AND, OR and XOR work on R0 bit by bit.
/ Run it with "zorvi running_light.bin -p2" to watch the light.
$PAUSE 8
        mov 1,r0            / 00000001
#left
        out 0
        wait $PAUSE
        rl 1                / one place to the left
        jnz #left           / until the bit falls off the top
        mov 128,r0          / 10000000
#right
        out 0
        wait $PAUSE
        rr 1                / one place to the right
        jnz #right
/ masks
        mov 240,r0          / 11110000
        or 15               / 11111111: OR sets bits
        out 1
        xor 170             / 01010101: XOR flips the bits set in 10101010
        out 2
        and 60              / 00010100: AND keeps only the bits set in 00111100
        out 0
        stop
        end

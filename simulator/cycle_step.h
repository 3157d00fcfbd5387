// The pieces of the instruction cycle as inline functions: the fetch, the
// instructions and the trace entry. The run loops of the zorvi program
// (host/run_loop.cpp) compile them into their own loops; step() (step.cpp)
// puts the same pieces together for every other caller. Internal to the
// simulator.
#pragma once

#include <array>
#include <cstring>

#include "instruction_set.h"
#include "processor_state.h"
#include "text_tables.h"

namespace zorvi::simulator::cycle {

inline constexpr char kNemoError[] = "No implementada\n";

// Trace entry of one code: `head` is the prefix "OP=%03i\tPC=%03i\t " with
// the address left as 000 and the text up to the operand; `tail` is the
// text after the operand. Only the two-byte instructions 192 to 220 have an
// operand (and so a tail); a code that is no instruction has
// "No implementada" and its line end as text.
struct TraceText {
    text::Piece<48> head;
    text::Piece<8> tail;
};

// Where the three address digits stand in `head`.
inline constexpr std::size_t kPcDigitsAt = 10;

// Fills the trace text of a code from its entry in the instruction set:
// '%' in the trace text marks where the operand goes.
constexpr TraceText fromTraceText(unsigned code, const char* traceText) {
    TraceText t{};
    t.head.add("OP=???\tPC=000\t ");
    bool afterOperand = false;
    for (const char* c = traceText; *c != '\0'; ++c) {
        if (*c == '%') {
            afterOperand = true;
            continue;
        }
        if (afterOperand) {
            t.tail.add(*c);
        } else {
            t.head.add(*c);
        }
    }
    t.head.text[3] = static_cast<char>('0' + code / 100);
    t.head.text[4] = static_cast<char>('0' + code / 10 % 10);
    t.head.text[5] = static_cast<char>('0' + code % 10);
    return t;
}

constexpr std::array<TraceText, 256> makeTraceTexts() {
    std::array<TraceText, 256> t{};
    for (unsigned code = 0; code < 256; ++code) {
        const CodeInfo& info = kCodeTable[code];
        t[code] = fromTraceText(code, info.isInstruction ? info.traceText : kNemoError);
    }
    return t;
}

inline constexpr std::array<TraceText, 256> kTraceTexts = makeTraceTexts();

// The widest head, a three-digit operand and the widest tail piece.
inline constexpr std::size_t kTraceRoom = sizeof(text::Piece<48>) + 3 + sizeof(text::Piece<8>);

// Every code byte, for the generated dispatch tables (X(0) to X(255)).
#define ZORVI_EACH_CODE(X)                                                                                    \
    X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15)                     \
    X(16) X(17) X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31)           \
    X(32) X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(40) X(41) X(42) X(43) X(44) X(45) X(46) X(47)           \
    X(48) X(49) X(50) X(51) X(52) X(53) X(54) X(55) X(56) X(57) X(58) X(59) X(60) X(61) X(62) X(63)           \
    X(64) X(65) X(66) X(67) X(68) X(69) X(70) X(71) X(72) X(73) X(74) X(75) X(76) X(77) X(78) X(79)           \
    X(80) X(81) X(82) X(83) X(84) X(85) X(86) X(87) X(88) X(89) X(90) X(91) X(92) X(93) X(94) X(95)           \
    X(96) X(97) X(98) X(99) X(100) X(101) X(102) X(103) X(104) X(105) X(106) X(107) X(108) X(109) X(110)      \
    X(111) X(112) X(113) X(114) X(115) X(116) X(117) X(118) X(119) X(120) X(121) X(122) X(123) X(124)         \
    X(125) X(126) X(127) X(128) X(129) X(130) X(131) X(132) X(133) X(134) X(135) X(136) X(137) X(138)         \
    X(139) X(140) X(141) X(142) X(143) X(144) X(145) X(146) X(147) X(148) X(149) X(150) X(151) X(152)         \
    X(153) X(154) X(155) X(156) X(157) X(158) X(159) X(160) X(161) X(162) X(163) X(164) X(165) X(166)         \
    X(167) X(168) X(169) X(170) X(171) X(172) X(173) X(174) X(175) X(176) X(177) X(178) X(179) X(180)         \
    X(181) X(182) X(183) X(184) X(185) X(186) X(187) X(188) X(189) X(190) X(191) X(192) X(193) X(194)         \
    X(195) X(196) X(197) X(198) X(199) X(200) X(201) X(202) X(203) X(204) X(205) X(206) X(207) X(208)         \
    X(209) X(210) X(211) X(212) X(213) X(214) X(215) X(216) X(217) X(218) X(219) X(220) X(221) X(222)         \
    X(223) X(224) X(225) X(226) X(227) X(228) X(229) X(230) X(231) X(232) X(233) X(234) X(235) X(236)         \
    X(237) X(238) X(239) X(240) X(241) X(242) X(243) X(244) X(245) X(246) X(247) X(248) X(249) X(250)         \
    X(251) X(252) X(253) X(254) X(255)

// Flag rules. Each instruction applies one of them or leaves the status
// register (`rs`) alone.

ZORVI_INLINE void setFlag(std::uint8_t& rs, std::uint8_t flag, bool on) {
    rs = static_cast<std::uint8_t>(on ? (rs | flag) : (rs & ~flag));
}

ZORVI_INLINE void zeroRule(std::uint8_t& rs, std::uint8_t stored) { setFlag(rs, kFlagZ, stored == 0); }

ZORVI_INLINE void compareRule(std::uint8_t& rs, std::uint8_t x, std::uint8_t y) {
    setFlag(rs, kFlagZ, x == y);
    setFlag(rs, kFlagS, x > y);
}

// Z follows the untruncated sum: 128 + 128 stores 0 with Z = 0.
ZORVI_INLINE std::uint8_t addRule(std::uint8_t& rs, std::int32_t& tmpC, std::uint8_t x, std::uint8_t y) {
    tmpC = x + y;
    setFlag(rs, kFlagC, tmpC > 255);
    setFlag(rs, kFlagZ, tmpC == 0);
    return static_cast<std::uint8_t>(tmpC);
}

ZORVI_INLINE std::uint8_t subtractRule(std::uint8_t& rs, std::int32_t& tmpC, std::uint8_t x, std::uint8_t y) {
    tmpC = x - y;
    setFlag(rs, kFlagZ, tmpC == 0);
    setFlag(rs, kFlagC, tmpC < 0);
    return static_cast<std::uint8_t>(tmpC);
}

// INC and DEC start from a clear status register: S is always cleared.
ZORVI_INLINE std::uint8_t stepRule(std::uint8_t& rs, std::int32_t& tmpC, std::uint8_t old, int delta) {
    tmpC = old + delta;
    const std::uint8_t result = static_cast<std::uint8_t>(tmpC);
    rs = 0;
    setFlag(rs, kFlagZ, result == 0);
    setFlag(rs, kFlagC, tmpC > 255 || tmpC < 0);
    return result;
}

// An outside device puts its next value into the port before IN reads it.
ZORVI_INLINE void feedInput(ProcessorState& cpu, PortInputs* inputs, std::uint8_t port) {
    if (inputs == nullptr || port >= kPortCount) return;
    PortInput& in = inputs->port[port];
    if (in.next < in.count) cpu.puertos[port] = in.values[in.next++];
}

// The instructions, one code at a time. `m` is the machine as the
// instructions see it:
//   m.R[0] to m.R[3]          the general registers (indexed by constants only)
//   m.M                       the 256 bytes of memory
//   m.pc                      the program counter, already past the instruction's bytes
//   m.sp, m.rs, m.rsi, m.ri, m.re, m.tmpC   the other registers of the machine
//   m.in(port), m.out(port, value), m.pause(ms)   the ports and the pause
// Every run of the machine (a step, the traced run loop, the quiet run)
// brings its own view, so the compiler can keep the registers where that
// run keeps them. Because a code is a constant here, each register is named
// by a constant too. `n` is the operand byte (the byte after the code).
// Returns false for a code that is no instruction (STOP, which the fetch
// stops at, included).
template <unsigned C, class Machine>
ZORVI_INLINE bool executeCode(Machine& m, std::uint8_t n) {
    // Families of sixteen: source Ra, destination Rb; families of four: Rr (= b).
    constexpr unsigned a = (C >> 2) & 3u;
    constexpr unsigned b = C & 3u;
    auto& R = m.R;
    std::uint8_t* const M = m.M;
    (void)n;
    if constexpr (C <= 15) {
        R[b] = R[a];
    } else if constexpr (C <= 31) {
        R[b] = M[R[a]];
    } else if constexpr (C <= 47) {
        M[R[b]] = R[a];
    } else if constexpr (C <= 63) {
        compareRule(m.rs, R[a], R[b]);
    } else if constexpr (C <= 79) {
        R[b] = addRule(m.rs, m.tmpC, R[a], R[b]);
    } else if constexpr (C >= 96 && C <= 111) {
        R[b] = subtractRule(m.rs, m.tmpC, R[a], R[b]);
    } else if constexpr (C >= 128 && C <= 131) {  // PUSH
        M[m.sp] = R[b];
        --m.sp;
    } else if constexpr (C >= 132 && C <= 135) {  // POP
        ++m.sp;
        R[b] = M[m.sp];
    } else if constexpr (C >= 136 && C <= 139) {  // INV
        R[b] = static_cast<std::uint8_t>(~R[b]);
        zeroRule(m.rs, R[b]);
    } else if constexpr (C >= 140 && C <= 143) {  // CLEAR
        R[b] = 0;
        m.rs = 0;
    } else if constexpr (C == 148) {
        R[0] = M[R[1]];
        ++R[1];
    } else if constexpr (C == 149) {
        M[R[2]] = R[0];
        ++R[2];
    } else if constexpr (C == 150) {
        M[R[2]] = M[R[1]];
        ++R[0];
        ++R[1];
        ++R[2];
    } else if constexpr (C == 156) {
        R[0] &= R[1];
        zeroRule(m.rs, R[0]);
    } else if constexpr (C == 157) {
        R[0] |= R[1];
        zeroRule(m.rs, R[0]);
    } else if constexpr (C == 158) {
        R[0] ^= R[1];
        zeroRule(m.rs, R[0]);
    } else if constexpr (C == 160) {
        m.pc = R[0];
    } else if constexpr (C == 161) {
        m.sp = R[0];
    } else if constexpr (C == 162) {
        m.ri = R[0];
    } else if constexpr (C == 163) {
        m.re = R[0];
    } else if constexpr (C == 164) {
        m.rsi |= 1;
    } else if constexpr (C == 165) {
        m.rsi &= static_cast<std::uint8_t>(~1u);
    } else if constexpr (C == 166) {
        m.rsi |= 2;
    } else if constexpr (C == 167) {
        m.rsi &= static_cast<std::uint8_t>(~2u);
    } else if constexpr (C == 168) {  // RET
        ++m.sp;
        m.pc = M[m.sp];
    } else if constexpr (C == 169) {  // NOP
        m.pause(1);
    } else if constexpr (C == 174) {  // IN (R1)->R0: no flag
        R[0] = m.in(R[1]);
    } else if constexpr (C == 175) {
        m.out(R[1], R[0]);
    } else if constexpr (C >= 176 && C <= 179) {
        R[b] = stepRule(m.rs, m.tmpC, R[b], +1);
    } else if constexpr (C >= 180 && C <= 183) {
        R[b] = stepRule(m.rs, m.tmpC, R[b], -1);
    } else if constexpr (C == 192) {  // CALL: the return address is the next one
        M[m.sp] = m.pc;
        --m.sp;
        m.pc = n;
    } else if constexpr (C == 193) {
        m.pc = n;
    } else if constexpr (C >= 194 && C <= 199) {
        // JZ, JNZ, JC, JNC, JS, JNS: the flag, and whether it must be set.
        constexpr std::uint8_t flag = C <= 195 ? kFlagZ : C <= 197 ? kFlagC : kFlagS;
        constexpr bool whenSet = (C % 2) == 0;
        if (((m.rs & flag) != 0) == whenSet) m.pc = n;
    } else if constexpr (C == 200) {
        R[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(R[0]) << (n % 32));
        zeroRule(m.rs, R[0]);
    } else if constexpr (C == 201) {
        R[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(R[0]) >> (n % 32));
        zeroRule(m.rs, R[0]);
    } else if constexpr (C == 202) {
        R[0] &= n;
        zeroRule(m.rs, R[0]);
    } else if constexpr (C == 203) {
        R[0] |= n;
        zeroRule(m.rs, R[0]);
    } else if constexpr (C == 204) {
        R[0] ^= n;
        zeroRule(m.rs, R[0]);
    } else if constexpr (C == 205) {  // IN (n),R0: zero rule
        R[0] = m.in(n);
        zeroRule(m.rs, R[0]);
    } else if constexpr (C == 206) {
        m.out(n, R[0]);
    } else if constexpr (C == 207) {
        compareRule(m.rs, R[0], n);
    } else if constexpr (C >= 208 && C <= 211) {
        R[b] = n;
    } else if constexpr (C >= 212 && C <= 215) {
        R[b] = M[n];
    } else if constexpr (C >= 216 && C <= 219) {
        M[n] = R[b];
    } else if constexpr (C == 220) {  // WAIT
        m.pause(n);
    } else {
        return false;
    }
    return true;
}

// The same for a code known only at run time.
template <class Machine>
ZORVI_INLINE bool execute(Machine& m, unsigned code, std::uint8_t n) {
#define ZORVI_EXECUTE_CASE(c) \
    case c: return executeCode<c>(m, n);
    switch (code) {
        ZORVI_EACH_CODE(ZORVI_EXECUTE_CASE)
        default: return false;
    }
#undef ZORVI_EXECUTE_CASE
}

// The machine of a ProcessorState for executeCode, with the program counter
// in `pc` rather than in cpu.xPC, which the caller stores afterwards: kept
// out of memory it does not wait for a store and a load on every
// instruction. WAIT and NOP do not pause here: they leave the pause they
// ask for in `pauseMs`; a write to one of the ports leaves its number in
// `portWritten`. The caller resets both before each instruction it looks
// at them for.
struct CpuView {
    CpuView(ProcessorState& state, std::uint8_t& programCounter, PortInputs* portInputs)
        : cpu(state), R(state.REG), M(state.memoria), pc(programCounter), sp(state.xSP), rs(state.xRS),
          rsi(state.xRSI), ri(state.xRI), re(state.xRE), tmpC(state.tmpC), inputs(portInputs) {}

    ProcessorState& cpu;
    std::uint8_t* const R;
    std::uint8_t* const M;
    std::uint8_t& pc;
    std::uint8_t& sp;
    std::uint8_t& rs;
    std::uint8_t& rsi;
    std::uint8_t& ri;
    std::uint8_t& re;
    std::int32_t& tmpC;
    PortInputs* const inputs;
    int pauseMs = 0;
    int portWritten = -1;

    ZORVI_INLINE std::uint8_t in(std::uint8_t port) {
        feedInput(cpu, inputs, port);
        return exeIN(cpu, port);
    }
    ZORVI_INLINE void out(std::uint8_t port, std::uint8_t value) {
        exeOUT(cpu, port, value);
        if (port < kPortCount) portWritten = port;
    }
    ZORVI_INLINE void pause(int ms) { pauseMs = ms; }
};

// What the cycle fetched: the code, its address and the byte after it
// (the operand of a two-byte instruction).
struct Fetch {
    unsigned code;
    unsigned pc;
    std::uint8_t n;
};

// The cycle up to the dispatch, with the program counter in `pc`: op := the
// code at pc; at STOP nothing more (returns false); else pc moves past the
// code and, for a two-byte code, past the operand, which goes to op2.
ZORVI_INLINE bool fetch(ProcessorState& cpu, std::uint8_t& pc, Fetch& f) {
    f.pc = pc;
    f.code = cpu.memoria[pc];
    cpu.op = static_cast<std::uint8_t>(f.code);
    if (f.code == kCodeStop) return false;
    f.n = cpu.memoria[static_cast<std::uint8_t>(pc + 1)];
    if (f.code > 191) {
        cpu.op2 = f.n;
        pc = static_cast<std::uint8_t>(pc + 2);
    } else {
        pc = static_cast<std::uint8_t>(pc + 1);
    }
    return true;
}

// Writes the trace entry of what was fetched at `p` (kTraceRoom bytes of
// room) and returns its end. It reads nothing of the machine, because every
// store here may alias it.
ZORVI_INLINE char* writeTrace(char* p, const Fetch& f) {
    const TraceText& trace = kTraceTexts[f.code];
    std::memcpy(p, &trace.head, sizeof trace.head);
    std::memcpy(p + kPcDigitsAt, text::kPcField[f.pc].text, 4);
    p += trace.head.len;
    if (f.code - 192u <= 220u - 192u) {
        const text::Piece<4>& operand = text::kDecimal[f.n];
        std::memcpy(p, &operand, sizeof operand);
        p += operand.len;
        std::memcpy(p, &trace.tail, sizeof trace.tail);
        p += trace.tail.len;
    }
    return p;
}

}  // namespace zorvi::simulator::cycle

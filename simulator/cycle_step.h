// The pieces of the instruction cycle as inline functions, so that the run
// loop (driver.cpp) compiles them into its own loop; exeOperacion
// (cycle.cpp) puts the same pieces together for every other caller.
// Internal to the simulator.
#pragma once

#include <array>
#include <cstring>

#include "cycle.h"
#include "instruction_set.h"
#include "text_tables.h"

namespace zorvi::step {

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

// Flag rules. Each instruction applies one of them or leaves xRS alone.

inline void setFlag(ProcessorState& cpu, std::uint8_t flag, bool on) {
    cpu.xRS = static_cast<std::uint8_t>(on ? (cpu.xRS | flag) : (cpu.xRS & ~flag));
}

inline void zeroRule(ProcessorState& cpu, std::uint8_t stored) { setFlag(cpu, kFlagZ, stored == 0); }

inline void compareRule(ProcessorState& cpu, std::uint8_t x, std::uint8_t y) {
    setFlag(cpu, kFlagZ, x == y);
    setFlag(cpu, kFlagS, x > y);
}

// Z follows the untruncated sum: 128 + 128 stores 0 with Z = 0.
inline std::uint8_t addRule(ProcessorState& cpu, std::uint8_t x, std::uint8_t y) {
    cpu.tmpC = x + y;
    setFlag(cpu, kFlagC, cpu.tmpC > 255);
    setFlag(cpu, kFlagZ, cpu.tmpC == 0);
    return static_cast<std::uint8_t>(cpu.tmpC);
}

inline std::uint8_t subtractRule(ProcessorState& cpu, std::uint8_t x, std::uint8_t y) {
    cpu.tmpC = x - y;
    setFlag(cpu, kFlagZ, cpu.tmpC == 0);
    setFlag(cpu, kFlagC, cpu.tmpC < 0);
    return static_cast<std::uint8_t>(cpu.tmpC);
}

// INC and DEC start from a clear status register: S is always cleared.
inline std::uint8_t stepRule(ProcessorState& cpu, std::uint8_t old, int delta) {
    cpu.tmpC = old + delta;
    const std::uint8_t result = static_cast<std::uint8_t>(cpu.tmpC);
    cpu.xRS = 0;
    setFlag(cpu, kFlagZ, result == 0);
    setFlag(cpu, kFlagC, cpu.tmpC > 255 || cpu.tmpC < 0);
    return result;
}

inline void push(ProcessorState& cpu, std::uint8_t value) {
    cpu.memoria[cpu.xSP] = value;
    --cpu.xSP;
}

inline std::uint8_t pop(ProcessorState& cpu) {
    ++cpu.xSP;
    return cpu.memoria[cpu.xSP];
}

// An outside device puts its next value into the port before IN reads it.
ZORVI_INLINE void feedInput(ProcessorState& cpu, PortInputs* inputs, std::uint8_t port) {
    if (inputs == nullptr || port >= kPortCount) return;
    PortInput& in = inputs->port[port];
    if (in.next < in.count) cpu.puertos[port] = in.values[in.next++];
}

inline void jumpIf(std::uint8_t& pc, std::uint8_t target, bool taken) {
    if (taken) pc = target;
}

#define ZORVI_CASE4(base) \
    case (base):          \
    case (base) + 1:      \
    case (base) + 2:      \
    case (base) + 3
#define ZORVI_CASE16(base)      \
    ZORVI_CASE4(base):          \
    ZORVI_CASE4((base) + 4):    \
    ZORVI_CASE4((base) + 8):    \
    ZORVI_CASE4((base) + 12)

// Executes `code` (with operand byte `n`) after the program counter has
// moved past its bytes. WAIT and NOP do not pause here: they leave the
// pause they ask for in `pauseMs` (untouched otherwise) for the host. The program counter is
// `pc`, not cpu.xPC, which the caller stores afterwards: kept out of memory
// it does not wait for a store and a load on every instruction. Returns false for a code that is no instruction.
ZORVI_INLINE bool execute(ProcessorState& cpu, unsigned code, std::uint8_t n, std::uint8_t& pc, int& pauseMs,
                          PortInputs* inputs) {
    std::uint8_t* R = cpu.REG;
    std::uint8_t* M = cpu.memoria;
    // Families of sixteen: source Ra, destination Rb; families of four: Rr.
    const unsigned a = (code >> 2) & 3u;
    const unsigned b = code & 3u;
    switch (code) {
        ZORVI_CASE16(0): R[b] = R[a]; return true;
        ZORVI_CASE16(16): R[b] = M[R[a]]; return true;
        ZORVI_CASE16(32): M[R[b]] = R[a]; return true;
        ZORVI_CASE16(48): compareRule(cpu, R[a], R[b]); return true;
        ZORVI_CASE16(64): R[b] = addRule(cpu, R[a], R[b]); return true;
        ZORVI_CASE16(96): R[b] = subtractRule(cpu, R[a], R[b]); return true;
        ZORVI_CASE4(128): push(cpu, R[b]); return true;
        ZORVI_CASE4(132): R[b] = pop(cpu); return true;
        ZORVI_CASE4(136):
            R[b] = static_cast<std::uint8_t>(~R[b]);
            zeroRule(cpu, R[b]);
            return true;
        ZORVI_CASE4(140):
            R[b] = 0;
            cpu.xRS = 0;
            return true;
        case 148:
            R[0] = M[R[1]];
            ++R[1];
            return true;
        case 149:
            M[R[2]] = R[0];
            ++R[2];
            return true;
        case 150:
            M[R[2]] = M[R[1]];
            ++R[0];
            ++R[1];
            ++R[2];
            return true;
        case 156:
            R[0] &= R[1];
            zeroRule(cpu, R[0]);
            return true;
        case 157:
            R[0] |= R[1];
            zeroRule(cpu, R[0]);
            return true;
        case 158:
            R[0] ^= R[1];
            zeroRule(cpu, R[0]);
            return true;
        case 160: pc = R[0]; return true;
        case 161: cpu.xSP = R[0]; return true;
        case 162: cpu.xRI = R[0]; return true;
        case 163: cpu.xRE = R[0]; return true;
        case 164: cpu.xRSI |= 1; return true;
        case 165: cpu.xRSI &= static_cast<std::uint8_t>(~1u); return true;
        case 166: cpu.xRSI |= 2; return true;
        case 167: cpu.xRSI &= static_cast<std::uint8_t>(~2u); return true;
        case 168: pc = pop(cpu); return true;
        case 169: pauseMs = 1; return true;
        case 174:
            feedInput(cpu, inputs, R[1]);
            R[0] = exeIN(cpu, R[1]);
            return true;
        case 175: exeOUT(cpu, R[1], R[0]); return true;
        ZORVI_CASE4(176): R[b] = stepRule(cpu, R[b], +1); return true;
        ZORVI_CASE4(180): R[b] = stepRule(cpu, R[b], -1); return true;
        case 192:
            push(cpu, pc);
            pc = n;
            return true;
        case 193: jumpIf(pc, n, true); return true;
        case 194: jumpIf(pc, n, (cpu.xRS & kFlagZ) != 0); return true;
        case 195: jumpIf(pc, n, (cpu.xRS & kFlagZ) == 0); return true;
        case 196: jumpIf(pc, n, (cpu.xRS & kFlagC) != 0); return true;
        case 197: jumpIf(pc, n, (cpu.xRS & kFlagC) == 0); return true;
        case 198: jumpIf(pc, n, (cpu.xRS & kFlagS) != 0); return true;
        case 199: jumpIf(pc, n, (cpu.xRS & kFlagS) == 0); return true;
        case 200:
            R[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(R[0]) << (n % 32));
            zeroRule(cpu, R[0]);
            return true;
        case 201:
            R[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(R[0]) >> (n % 32));
            zeroRule(cpu, R[0]);
            return true;
        case 202:
            R[0] &= n;
            zeroRule(cpu, R[0]);
            return true;
        case 203:
            R[0] |= n;
            zeroRule(cpu, R[0]);
            return true;
        case 204:
            R[0] ^= n;
            zeroRule(cpu, R[0]);
            return true;
        case 205:
            feedInput(cpu, inputs, n);
            R[0] = exeIN(cpu, n);
            zeroRule(cpu, R[0]);
            return true;
        case 206: exeOUT(cpu, n, R[0]); return true;
        case 207: compareRule(cpu, R[0], n); return true;
        ZORVI_CASE4(208): R[b] = n; return true;
        ZORVI_CASE4(212): R[b] = M[n]; return true;
        ZORVI_CASE4(216): M[n] = R[b]; return true;
        case 220: pauseMs = n; return true;
        default: return false;
    }
}

#undef ZORVI_CASE16
#undef ZORVI_CASE4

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

}  // namespace zorvi::step

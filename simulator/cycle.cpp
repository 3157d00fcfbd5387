#include "cycle.h"

#include <cstdio>

namespace zorvi {

namespace {

const char kNemoError[] = "No implementada\n";

// Flag rules. Each instruction applies one of them or leaves xRS alone.

void setFlag(ProcessorState& cpu, std::uint8_t flag, bool on) {
    cpu.xRS = static_cast<std::uint8_t>(on ? (cpu.xRS | flag) : (cpu.xRS & ~flag));
}

void zeroRule(ProcessorState& cpu, std::uint8_t stored) { setFlag(cpu, kFlagZ, stored == 0); }

void compareRule(ProcessorState& cpu, std::uint8_t x, std::uint8_t y) {
    setFlag(cpu, kFlagZ, x == y);
    setFlag(cpu, kFlagS, x > y);
}

// Z follows the untruncated sum: 128 + 128 stores 0 with Z = 0.
std::uint8_t addRule(ProcessorState& cpu, std::uint8_t x, std::uint8_t y) {
    cpu.tmpC = x + y;
    setFlag(cpu, kFlagC, cpu.tmpC > 255);
    setFlag(cpu, kFlagZ, cpu.tmpC == 0);
    return static_cast<std::uint8_t>(cpu.tmpC);
}

std::uint8_t subtractRule(ProcessorState& cpu, std::uint8_t x, std::uint8_t y) {
    cpu.tmpC = x - y;
    setFlag(cpu, kFlagZ, cpu.tmpC == 0);
    setFlag(cpu, kFlagC, cpu.tmpC < 0);
    return static_cast<std::uint8_t>(cpu.tmpC);
}

// INC and DEC start from a clear status register: S is always cleared.
std::uint8_t stepRule(ProcessorState& cpu, std::uint8_t old, int delta) {
    cpu.tmpC = old + delta;
    const std::uint8_t result = static_cast<std::uint8_t>(cpu.tmpC);
    cpu.xRS = 0;
    setFlag(cpu, kFlagZ, result == 0);
    setFlag(cpu, kFlagC, cpu.tmpC > 255 || cpu.tmpC < 0);
    return result;
}

void push(ProcessorState& cpu, std::uint8_t value) {
    cpu.memoria[cpu.xSP] = value;
    --cpu.xSP;
}

std::uint8_t pop(ProcessorState& cpu) {
    ++cpu.xSP;
    return cpu.memoria[cpu.xSP];
}

void trace(Output& out, const char* format, unsigned a, unsigned b = 0) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, format, a, b);
    if (n > 0) putBytes(out, text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1);
}

bool condition(const ProcessorState& cpu, std::uint8_t code) {
    switch (code) {
        case 194: return (cpu.xRS & kFlagZ) != 0;
        case 195: return (cpu.xRS & kFlagZ) == 0;
        case 196: return (cpu.xRS & kFlagC) != 0;
        case 197: return (cpu.xRS & kFlagC) == 0;
        case 198: return (cpu.xRS & kFlagS) != 0;
        case 199: return (cpu.xRS & kFlagS) == 0;
        default: return true;  // JMP
    }
}

// Two-byte instructions 192 to 220; n is the operand byte.
void executeTwoByte(ProcessorState& cpu, Output& out, SleepFn sleepcp) {
    const std::uint8_t code = cpu.op;
    const std::uint8_t n = cpu.op2;
    std::uint8_t* R = cpu.REG;
    if (code >= 208 && code <= 211) {
        trace(out, "MOV %u,R%u", n, code - 208u);
        R[code - 208] = n;
        return;
    }
    if (code >= 212 && code <= 215) {
        trace(out, "MOV (%u),R%u", n, code - 212u);
        R[code - 212] = cpu.memoria[n];
        return;
    }
    if (code >= 216 && code <= 219) {
        trace(out, "MOV R%u,(%u)", code - 216u, n);
        cpu.memoria[n] = R[code - 216];
        return;
    }
    switch (code) {
        case 192:
            trace(out, "CALL %u", n);
            push(cpu, cpu.xPC);
            cpu.xPC = n;
            return;
        case 193: case 194: case 195: case 196: case 197: case 198: case 199: {
            static const char* const kJumps[] = {"JMP %u", "JZ %u", "JNZ %u", "JC %u", "JNC %u", "JS %u", "JNS %u"};
            trace(out, kJumps[code - 193], n);
            if (condition(cpu, code)) cpu.xPC = n;
            return;
        }
        case 200:
            trace(out, "RL %u,R0", n);
            R[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(R[0]) << (n % 32));
            zeroRule(cpu, R[0]);
            return;
        case 201:
            trace(out, "RR %u,R0", n);
            R[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(R[0]) >> (n % 32));
            zeroRule(cpu, R[0]);
            return;
        case 202:
            trace(out, "AND %u,R0", n);
            R[0] &= n;
            zeroRule(cpu, R[0]);
            return;
        case 203:
            trace(out, "OR %u,R0", n);
            R[0] |= n;
            zeroRule(cpu, R[0]);
            return;
        case 204:
            trace(out, "XOR %u,R0", n);
            R[0] ^= n;
            zeroRule(cpu, R[0]);
            return;
        case 205:
            trace(out, "IN (%u),R0", n);
            R[0] = exeIN(cpu, n);
            zeroRule(cpu, R[0]);
            return;
        case 206:
            trace(out, "OUT R0,(%u)", n);
            exeOUT(cpu, n, R[0]);
            return;
        case 207:
            trace(out, "CMP %u", n);
            compareRule(cpu, R[0], n);
            return;
        default:  // 220
            trace(out, "WAIT %u", n);
            sleepcp(n);
            return;
    }
}

// One-byte instructions; returns false for a code that is no instruction.
bool executeOneByte(ProcessorState& cpu, Output& out, SleepFn sleepcp) {
    const std::uint8_t code = cpu.op;
    std::uint8_t* R = cpu.REG;
    std::uint8_t* M = cpu.memoria;
    // Families of sixteen: code = base + 4a + b, source Ra, destination Rb.
    if (code < 80 || (code >= 96 && code < 112)) {
        const unsigned base = code & 0xF0u;
        const unsigned a = (code - base) / 4;
        const unsigned b = code % 4;
        switch (base) {
            case 0:
                trace(out, "MOV R%u,R%u", a, b);
                R[b] = R[a];
                break;
            case 16:
                trace(out, "MOV (R%u),R%u", a, b);
                R[b] = M[R[a]];
                break;
            case 32:
                trace(out, "MOV R%u,(R%u)", a, b);
                M[R[b]] = R[a];
                break;
            case 48:
                trace(out, "CMP R%u,R%u", a, b);
                compareRule(cpu, R[a], R[b]);
                break;
            case 64:
                trace(out, "ADD R%u,R%u", a, b);
                R[b] = addRule(cpu, R[a], R[b]);
                break;
            default:  // 96
                trace(out, "SUB R%u,R%u", a, b);
                R[b] = subtractRule(cpu, R[a], R[b]);
                break;
        }
        return true;
    }
    // Families of four: code = base + r.
    if ((code >= 128 && code < 144) || code >= 176) {
        if (code >= 184) return false;
        const unsigned r = code % 4;
        switch (code & ~3u) {
            case 128:
                trace(out, "PUSH R%u", r);
                push(cpu, R[r]);
                break;
            case 132:
                trace(out, "POP R%u", r);
                R[r] = pop(cpu);
                break;
            case 136:
                trace(out, "INV R%u", r);
                R[r] = static_cast<std::uint8_t>(~R[r]);
                zeroRule(cpu, R[r]);
                break;
            case 140:
                trace(out, "CLEAR R%u", r);
                R[r] = 0;
                cpu.xRS = 0;
                break;
            case 176:
                trace(out, "INC R%u", r);
                R[r] = stepRule(cpu, R[r], +1);
                break;
            default:  // 180
                trace(out, "DEC R%u", r);
                R[r] = stepRule(cpu, R[r], -1);
                break;
        }
        return true;
    }
    switch (code) {
        case 148:
            putText(out, "MOV (R1+),R0");
            R[0] = M[R[1]];
            ++R[1];
            return true;
        case 149:
            putText(out, "MOV R0,(R2+)");
            M[R[2]] = R[0];
            ++R[2];
            return true;
        case 150:
            putText(out, "MOV(R1+),(R2+)  R0++");
            M[R[2]] = M[R[1]];
            ++R[0];
            ++R[1];
            ++R[2];
            return true;
        case 156:
            putText(out, "AND R1,R0");
            R[0] &= R[1];
            zeroRule(cpu, R[0]);
            return true;
        case 157:
            putText(out, "OR R1,R0");
            R[0] |= R[1];
            zeroRule(cpu, R[0]);
            return true;
        case 158:
            putText(out, "XOR R1,R0");
            R[0] ^= R[1];
            zeroRule(cpu, R[0]);
            return true;
        case 160:
            putText(out, "MOV R0->PC");
            cpu.xPC = R[0];
            return true;
        case 161:
            putText(out, "MOV R0->SP");
            cpu.xSP = R[0];
            return true;
        case 162:
            putText(out, "MOV R0->RI");
            cpu.xRI = R[0];
            return true;
        case 163:
            putText(out, "MOV R0->RE ");
            cpu.xRE = R[0];
            return true;
        case 164:
            putText(out, "ENABLE I ");
            cpu.xRSI |= 1;
            return true;
        case 165:
            putText(out, "DISABLE I ");
            cpu.xRSI &= static_cast<std::uint8_t>(~1u);
            return true;
        case 166:
            putText(out, "ENABLE E ");
            cpu.xRSI |= 2;
            return true;
        case 167:
            putText(out, "DISABLE E ");
            cpu.xRSI &= static_cast<std::uint8_t>(~2u);
            return true;
        case 168:
            putText(out, "RET ");
            cpu.xPC = pop(cpu);
            return true;
        case 169:
            putText(out, "NOP ");
            sleepcp(1);
            return true;
        case 174:
            putText(out, "IN (R1)->R0 ");
            R[0] = exeIN(cpu, R[1]);
            return true;
        case 175:
            putText(out, "OUT R0->(R1) ");
            exeOUT(cpu, R[1], R[0]);
            return true;
        default:
            return false;
    }
}

}  // namespace

int exeOperacion(ProcessorState& cpu, Output& out, SleepFn sleepcp) {
    cpu.op = cpu.memoria[cpu.xPC];
    if (cpu.op == kCodeStop) return kStopResult;

    trace(out, "OP=%03u\tPC=%03u\t ", cpu.op, cpu.xPC);
    ++cpu.xPC;
    if (cpu.op > 191) {
        cpu.op2 = cpu.memoria[cpu.xPC];
        ++cpu.xPC;
        if (cpu.op <= 220) {
            executeTwoByte(cpu, out, sleepcp);
            return 0;
        }
    } else if (executeOneByte(cpu, out, sleepcp)) {
        return 0;
    }
    putText(out, kNemoError);
    return -1;
}

}  // namespace zorvi

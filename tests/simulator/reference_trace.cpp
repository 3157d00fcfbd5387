#include "reference_trace.h"

#include <cstdio>
#include <memory>

#include "cycle.h"

namespace reference {

namespace {

using zorvi::simulator::ProcessorState;

std::string format(const char* fmt, unsigned a = 0, unsigned b = 0) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, fmt, a, b);
    return std::string(text, static_cast<std::size_t>(n));
}

std::string traceText(unsigned op, unsigned n) {
    if (!isInstruction(op)) return "No implementada\n";
    const unsigned a = (op % 16) / 4, b = op % 4;
    if (op < 112) {
        static const char* const sixteen[] = {"MOV R%u,R%u", "MOV (R%u),R%u", "MOV R%u,(R%u)", "CMP R%u,R%u",
                                              "ADD R%u,R%u", nullptr,         "SUB R%u,R%u"};
        return format(sixteen[op / 16], a, b);
    }
    switch (op & ~3u) {
        case 128: return format("PUSH R%u", b);
        case 132: return format("POP R%u", b);
        case 136: return format("INV R%u", b);
        case 140: return format("CLEAR R%u", b);
        case 176: return format("INC R%u", b);
        case 180: return format("DEC R%u", b);
        case 208: return format("MOV %u,R%u", n, b);
        case 212: return format("MOV (%u),R%u", n, b);
        case 216: return format("MOV R%u,(%u)", b, n);
        default: break;
    }
    switch (op) {
        case 148: return "MOV (R1+),R0";
        case 149: return "MOV R0,(R2+)";
        case 150: return "MOV(R1+),(R2+)  R0++";
        case 156: return "AND R1,R0";
        case 157: return "OR R1,R0";
        case 158: return "XOR R1,R0";
        case 160: return "MOV R0->PC";
        case 161: return "MOV R0->SP";
        case 162: return "MOV R0->RI";
        case 163: return "MOV R0->RE ";
        case 164: return "ENABLE I ";
        case 165: return "DISABLE I ";
        case 166: return "ENABLE E ";
        case 167: return "DISABLE E ";
        case 168: return "RET ";
        case 169: return "NOP ";
        case 174: return "IN (R1)->R0 ";
        case 175: return "OUT R0->(R1) ";
        case 192: return format("CALL %u", n);
        case 193: return format("JMP %u", n);
        case 194: return format("JZ %u", n);
        case 195: return format("JNZ %u", n);
        case 196: return format("JC %u", n);
        case 197: return format("JNC %u", n);
        case 198: return format("JS %u", n);
        case 199: return format("JNS %u", n);
        case 200: return format("RL %u,R0", n);
        case 201: return format("RR %u,R0", n);
        case 202: return format("AND %u,R0", n);
        case 203: return format("OR %u,R0", n);
        case 204: return format("XOR %u,R0", n);
        case 205: return format("IN (%u),R0", n);
        case 206: return format("OUT R0,(%u)", n);
        case 207: return format("CMP %u", n);
        default: return format("WAIT %u", n);  // 220
    }
}

void noPause(int) {}

// Output of the executing machine, which this formatter ignores.
struct Discard {
    zorvi::simulator::Output out;
};

}  // namespace

bool isInstruction(unsigned op) {
    return !((op >= 80 && op <= 95) || (op >= 112 && op <= 127) || (op >= 144 && op <= 147) ||
             (op >= 151 && op <= 155) || op == 159 || (op >= 171 && op <= 173) || (op >= 184 && op <= 191) ||
             op >= 221);
}

std::string traceEntry(const ProcessorState& before) {
    const unsigned op = before.memoria[before.xPC];
    if (op == zorvi::kCodeStop) return "";
    const unsigned n = before.memoria[static_cast<std::uint8_t>(before.xPC + 1)];
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "OP=%03i\tPC=%03i\t ", static_cast<int>(op), static_cast<int>(before.xPC));
    return prefix + traceText(op, n);
}

std::string registerLines(const ProcessorState& cpu) {
    char line[128];
    std::snprintf(line, sizeof line, "%03i  %03i  %03i  %03i  %03i  %03i   S=%i  Z=%i  C=%i  RSI=%i\n", cpu.REG[0],
                  cpu.REG[1], cpu.REG[2], cpu.REG[3], cpu.xPC, cpu.xSP, (cpu.xRS >> 7) & 1, (cpu.xRS >> 6) & 1,
                  cpu.xRS & 1, cpu.xRSI);
    return std::string("\nR0   R1   R2   R3   PC   SP  \n") + line;
}

std::string portLines(const ProcessorState& cpu, int first, int limit) {
    std::string text;
    for (int p = first; p < limit && p <= 9; ++p) {
        char digits[9];
        for (int k = 0; k < 8; ++k) digits[k] = (cpu.puertos[p] >> (7 - k)) & 1 ? '1' : '0';
        digits[8] = '\0';
        char line[64];
        std::snprintf(line, sizeof line, "PORT%02u  %03u  %s\n", static_cast<unsigned>(p),
                      static_cast<unsigned>(cpu.puertos[p]), digits);
        text += line;
    }
    return text;
}

std::string display(const ProcessorState& cpu, int mode) {
    const std::string equals = "================================\n";
    if (mode == 2) return "\x1b[<1>;<1>H\n" + registerLines(cpu) + "\n=== PORT ===\n" + portLines(cpu, 0, 3) + equals;
    return registerLines(cpu) + portLines(cpu, 0, 3) + equals;
}

RunSummary run(const std::uint8_t* image, std::size_t size, int mode, long long maxSteps, Sink& sink) {
    auto cpu = std::make_unique<ProcessorState>();
    zorvi::simulator::loadImage(*cpu, image, size);
    auto discard = std::make_unique<Discard>();
    // Text since the last line end: a clearing of the screen goes in front
    // of it.
    std::string open;
    auto emit = [&](const std::string& text) {
        open += text;
        const std::size_t end = open.rfind('\n');
        if (end == std::string::npos) return;
        sink.bytes(open.data(), end + 1);
        open.erase(0, end + 1);
    };
    emit("Hello world! ZORVI-v3\n" + registerLines(*cpu) +
         "*********************************************************\n\n");
    RunSummary summary;
    summary.status = -2;
    for (long long step = 0; maxSteps < 0 || step < maxSteps; ++step) {
        emit(traceEntry(*cpu));
        const int result = zorvi::simulator::exeOperacion(*cpu, discard->out, noPause);
        if (result == -1) {
            ++summary.instructions;
            emit("ERROR ejecucion");
            summary.status = 1;
            break;
        }
        if (cpu->op == zorvi::kCodeStop) {
            emit("\n----STOP----\n");
            summary.status = 0;
            break;
        }
        ++summary.instructions;
        if (mode == 2 && cpu->testPort != 1) continue;
        if (mode != 0) {
            sink.clear();
            sink.bytes(open.data(), open.size());
            open.clear();
            sink.displayStart();
        }
        emit(display(*cpu, mode));
        if (mode == 2) cpu->testPort = 0;
    }
    sink.bytes(open.data(), open.size());
    return summary;
}

}  // namespace reference

/*
 * Rebuilds the text of a run from the machine state alone. The loop in run() takes the trace entry
 * from the state before exeOperacion and the display from the state after it, and hands both to a
 * Sink. Text after the last line end is held back in a local string, so that a clearing of the
 * screen can be placed in front of it. What the executing machine prints itself goes to a separate
 * Output that is not read here.
 */
#include "reference_trace.h"

#include <cstdio>
#include <memory>

#include "cycle.h"
#include "instruction_set.h"

namespace reference {

namespace {

using zorvi::simulator::ProcessorState;

// snprintf returns the length of the uncut text, so a result has to stay below 64 characters. A
// format with one conversion ignores b.
std::string format(const char* fmt, unsigned a = 0, unsigned b = 0) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, fmt, a, b);
    return std::string(text, static_cast<std::size_t>(n));
}

// The instruction set's trace text, its '%' replaced by the operand in
// decimal.
std::string traceText(unsigned op, unsigned n) {
    if (!isInstruction(op)) return "No implementada\n";
    std::string text = zorvi::codeInfo(static_cast<std::uint8_t>(op)).traceText;
    const std::size_t operand = text.find('%');
    if (operand != std::string::npos) text.replace(operand, 1, format("%u", n));
    return text;
}

void noPause(int) {}

// Output of the executing machine, which this formatter ignores.
struct Discard {
    zorvi::simulator::Output out;
};

}  // namespace

// The range check comes before the cast, which would turn 256 into code 0.
bool isInstruction(unsigned op) { return op < 256 && zorvi::codeInfo(static_cast<std::uint8_t>(op)).isInstruction; }

std::string traceEntry(const ProcessorState& before) {
    const unsigned op = before.memoria[before.xPC];
    if (op == zorvi::kCodeStop) return "";
    // The cast wraps the address: an instruction at 255 has its operand at 0.
    const unsigned n = before.memoria[static_cast<std::uint8_t>(before.xPC + 1)];
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "OP=%03i\tPC=%03i\t ", static_cast<int>(op), static_cast<int>(before.xPC));
    return prefix + traceText(op, n);
}

std::string registerLines(const ProcessorState& cpu) {
    char line[128];
    // S is bit 7 of xRS, Z bit 6 and C bit 0, so 0x41 prints S=0 Z=1 C=1.
    std::snprintf(line, sizeof line, "%03i  %03i  %03i  %03i  %03i  %03i   S=%i  Z=%i  C=%i  RSI=%i\n", cpu.REG[0],
                  cpu.REG[1], cpu.REG[2], cpu.REG[3], cpu.xPC, cpu.xSP, (cpu.xRS >> 7) & 1, (cpu.xRS >> 6) & 1,
                  cpu.xRS & 1, cpu.xRSI);
    return std::string("\nR0   R1   R2   R3   PC   SP  \n") + line;
}

std::string portLines(const ProcessorState& cpu, int first, int limit) {
    std::string text;
    for (int p = first; p < limit && p <= 9; ++p) {
        char digits[9];
        // Highest bit first: a port holding 5 prints 00000101.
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
        // With "ab\ncd" open, "ab\n" is delivered and "cd" stays.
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
        // -1 means a code that is no instruction; it is still counted, while STOP leaves the loop
        // before the count.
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
        // Without a port write there is no display, and the trace text keeps growing in open
        // across steps.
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
    // "ERROR ejecucion" has no line end, and a step limit can leave a trace open, so the rest is
    // delivered here.
    sink.bytes(open.data(), open.size());
    return summary;
}

}  // namespace reference

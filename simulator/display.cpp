#include "display.h"

#include <cstdio>

namespace zorvi {

namespace {

void putFormatted(Output& out, const char* text, int n, std::size_t room) {
    if (n > 0) putBytes(out, text, static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room - 1);
}

}  // namespace

void rnPrint(Output& out) { putText(out, "\nR0   R1   R2   R3   PC   SP  \n"); }

void rPrint(const ProcessorState& cpu, Output& out) {
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%03i  %03i  %03i  %03i  %03i  %03i   S=%i  Z=%i  C=%i  RSI=%i\n",
                                cpu.REG[0], cpu.REG[1], cpu.REG[2], cpu.REG[3], cpu.xPC, cpu.xSP,
                                (cpu.xRS & kFlagS) ? 1 : 0, (cpu.xRS & kFlagZ) ? 1 : 0, (cpu.xRS & kFlagC) ? 1 : 0,
                                cpu.xRSI);
    putFormatted(out, line, n, sizeof line);
}

void printBIN(std::uint8_t value, char* digits) {
    for (int k = 0; k < 8; ++k) digits[k] = (value & (0x80u >> k)) ? '1' : '0';
}

void portPrint(const ProcessorState& cpu, Output& out, int first, int limit) {
    for (int p = first < 0 ? 0 : first; p < limit && p <= 9; ++p) {
        char digits[9];
        printBIN(cpu.puertos[p], digits);
        digits[8] = '\0';
        char line[48];
        const int n = std::snprintf(line, sizeof line, "PORT%02u  %03u  %s\n", static_cast<unsigned>(p),
                                    static_cast<unsigned>(cpu.puertos[p]), digits);
        putFormatted(out, line, n, sizeof line);
    }
}

}  // namespace zorvi

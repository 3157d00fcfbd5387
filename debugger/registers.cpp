/*
 * Maps register and flag names to indexes, and reads and formats the value behind an index. The
 * name table, the flag bits and the switch in registerValue share one order, so they must change
 * together.
 */
#include "registers.h"

#include "text.h"

namespace zorvi::debugger {

namespace {

constexpr const char* kNames[kRegisterCount] = {"R0", "R1", "R2", "R3", "PC", "SP", "RSI", "S", "Z", "C"};
constexpr std::uint8_t kFlagBits[3] = {kFlagS, kFlagZ, kFlagC};
constexpr int kFirstFlag = 7;

}  // namespace

int registerIndex(std::string_view word) {
    const std::string name = text::upper(word);
    for (int i = 0; i < kRegisterCount; ++i)
        if (name == kNames[i]) return i;
    return -1;
}

const char* registerName(int index) { return kNames[index]; }

// Flags fill the end of the table: 7 is S, 8 is Z and 9 is C.
bool registerIsFlag(int index) { return index >= kFirstFlag; }

int registerValue(const ProcessorState& cpu, int index) {
    switch (index) {
        case 0: case 1: case 2: case 3: return cpu.REG[index];
        case 4: return cpu.xPC;
        case 5: return cpu.xSP;
        case 6: return cpu.xRSI;
        default: return (cpu.xRS & kFlagBits[index - kFirstFlag]) != 0;
    }
}

// RSI, index 6, prints like a flag, without leading zeros.
std::string registerText(int index, int value) {
    return registerIsFlag(index) || index == 6 ? std::to_string(value) : text::three(value);
}

}  // namespace zorvi::debugger

// The registers and flags that commands name (print, display, watch, set):
// one table of their names and how each is read from the machine.
#pragma once

#include <string>
#include <string_view>

#include "processor_state.h"

namespace zorvi::debugger {

// R0 to R3, PC, SP, RSI, then the flags S, Z and C.
inline constexpr int kRegisterCount = 10;

// The index of the register or flag `word` names (any case), or -1.
int registerIndex(std::string_view word);
const char* registerName(int index);
bool registerIsFlag(int index);
int registerValue(const ProcessorState& cpu, int index);
// A value as the register shows it: "005" for a byte, "1" for a flag.
std::string registerText(int index, int value);

}  // namespace zorvi::debugger

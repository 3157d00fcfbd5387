// The register and port displays shown between instructions.
#pragma once

#include "output.h"
#include "processor_state.h"

namespace zorvi {

// "\nR0   R1   R2   R3   PC   SP  \n": the leading line end closes the trace
// text of the instruction just executed.
void rnPrint(Output& out);
// Register values, flags and RSI on one line.
void rPrint(const ProcessorState& cpu, Output& out);
// Eight binary digits of `value`, most significant first; no terminator.
void printBIN(std::uint8_t value, char* digits);
// One line per port from `first` up to (not including) `limit`, never
// beyond port 9.
void portPrint(const ProcessorState& cpu, Output& out, int first, int limit);

}  // namespace zorvi

// The register and port displays shown between instructions. They are
// written from precomputed pieces (text_tables.h): after every instruction
// of mode 0 they are most of what the simulator prints.
#pragma once

#include "output.h"
#include "processor_state.h"

namespace zorvi::simulator {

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

// The display of mode 0 (and of mode 1 after the clear): rnPrint, rPrint,
// portPrint(0, 3) and the line of 32 equals signs.
void fullDisplay(const ProcessorState& cpu, Output& out);
// The display of mode 2 after the clear: the cursor-home line, rnPrint,
// rPrint, the "=== PORT ===" heading, portPrint(0, 3) and the equals line.
// It does not touch testPort; the run loop clears it.
void portView(const ProcessorState& cpu, Output& out);

}  // namespace zorvi::simulator

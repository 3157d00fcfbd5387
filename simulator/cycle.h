// The instruction cycle: fetch, trace, execute one instruction.
#pragma once

#include "output.h"
#include "processor_state.h"

namespace zorvi::simulator {

// The millisecond pause of WAIT, NOP and "-t", which the host supplies
// (host/pause.h); tests and fuzzers pass their own.
using SleepFn = void (*)(int milliseconds);

// Executes the instruction at xPC and prints its trace entry to `out`.
// Returns 0 for an executed instruction, kStopResult (160) when the code at
// xPC is STOP (nothing printed, nothing changed but op), and -1 for a code
// that is no instruction (after printing "No implementada").
int exeOperacion(ProcessorState& cpu, Output& out, SleepFn sleepcp);

}  // namespace zorvi::simulator

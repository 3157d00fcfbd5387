// The zorvi program's standard output: the descriptor its Output drains
// into, and how it behaves when that is a terminal or a pipe.
#pragma once

#include <cstddef>

namespace zorvi::simulator {

struct SimulatorRun;

// Drain that writes to a file descriptor (passed as the context, cast from
// intptr_t) with write(2), retrying short writes.
bool writeToDescriptor(void* context, const char* bytes, std::size_t size);

// Points the run's output at standard output through `buffer`: on a
// terminal the run shows its lines as a line-buffered stream would
// (run.interactive); into a pipe, the pipe is made larger where the system
// allows, so that the program and its reader switch less often.
void useStandardOutput(SimulatorRun& run, char* buffer, std::size_t size);

// From now on the run's output goes to standard error instead, when it went
// to standard output (what was buffered goes out first); an output that
// goes elsewhere is left as it is.
void useStandardErrorForRun(SimulatorRun& run);

// The exit status of the program: `status`, or 255 with a line on standard
// error when standard output could not be written.
int finishStandardOutput(const SimulatorRun& run, int status);

}  // namespace zorvi::simulator

// A plain, slow formatter of everything zorvi prints during a run, written
// with snprintf and the formats of the trace and the displays. The
// differential tests and the benchmark hold the simulator's precomputed
// formatting against it. Execution itself is the simulator's exeOperacion:
// only the text is done again here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "processor_state.h"

namespace reference {

// Whether `code` is an instruction (STOP included).
bool isInstruction(unsigned code);
// Trace entry (prefix and text) of the instruction at before.xPC, from the
// state before it runs; empty for STOP.
std::string traceEntry(const zorvi::simulator::ProcessorState& before);
// The header line (with its leading line end) and the register line.
std::string registerLines(const zorvi::simulator::ProcessorState& cpu);
// "PORT%02u  %03u  %s\n" lines from `first` up to `limit`, at most to port 9.
std::string portLines(const zorvi::simulator::ProcessorState& cpu, int first, int limit);
// What a display of `mode` prints after the screen has been cleared:
// mode 0 and 1 the full display, mode 2 the port view.
std::string display(const zorvi::simulator::ProcessorState& cpu, int mode);

// Receives a run's output. clear() marks where the screen is cleared when
// every complete line has already been delivered: in front of the trace
// text that is still open. displayStart() marks the end of that text.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void bytes(const char* data, std::size_t size) = 0;
    virtual void clear() {}
    virtual void displayStart() {}
};

struct RunSummary {
    long long instructions = 0;  // instructions executed (STOP not counted)
    int status = 0;              // 0 STOP, 1 a code that is no instruction, -2 step limit reached
};

// The whole output of a run without options other than the mode: banner,
// first display, then per instruction its trace and the display of `mode`,
// and the end text. A negative step limit means none.
RunSummary run(const std::uint8_t* image, std::size_t size, int mode, long long maxSteps, Sink& sink);

}  // namespace reference

// The simulator core for front ends: the machine, one step of it, and the
// texts the zorvi program prints for a run. Nothing here sleeps, prints,
// opens a file or starts a process; a step reports what happened and the
// host decides what to do about it (pause, show a display, stop).
#pragma once

#include <cstddef>
#include <cstdint>

#include "instruction_set.h"
#include "processor_state.h"

namespace zorvi::simulator {

// How a step ended.
enum class StepEnd : std::uint8_t {
    kExecuted,       // one instruction ran
    kStop,           // the code at PC is STOP: nothing ran, nothing changed but op
    kUnimplemented,  // the code at PC is no instruction: PC moved past it, nothing else changed but op/op2
};

// What one step did.
struct StepResult {
    StepEnd end = StepEnd::kExecuted;
    std::uint8_t code = 0;     // the code byte fetched (cpu.op)
    std::uint8_t pc = 0;       // the address it was fetched from
    std::uint8_t operand = 0;  // the byte after the code (the operand of a two-byte code)
    int portWritten = -1;      // 0 to 9 when the instruction wrote that port, else -1
    int pauseMs = 0;           // the pause the instruction asks for: WAIT N gives N, NOP gives 1
};

// Executes the instruction at cpu.xPC. `inputs` (see processor_state.h) may be null.
StepResult step(ProcessorState& cpu, PortInputs* inputs = nullptr);

// The machine as the zorvi program starts it: a fresh state with the image
// loaded by the machine's rule (at most the first 255 bytes).
void powerOn(ProcessorState& cpu, const std::uint8_t* image, std::size_t size);

// Texts of a run, byte for byte as zorvi prints them in its default display
// mode. Each writes at most `room` bytes to `out` (no terminator) and returns
// how many it wrote; with room kTextRoom nothing is ever cut.
inline constexpr std::size_t kTextRoom = 512;
// The banner and the first display (the run clears R0 to R3 first: call it
// after doing so).
std::size_t writeStartText(const ProcessorState& cpu, char* out, std::size_t room);
// What zorvi prints for one step, in mode 0: the trace entry and the
// display after it; at STOP "\n----STOP----\n"; at a code that is no
// instruction "No implementada\n" and "ERROR ejecucion".
std::size_t writeStepText(const StepResult& result, const ProcessorState& after, char* out, std::size_t room);
// The trace entry of a step alone ("OP=..\tPC=..\t " and the instruction's
// trace text; "No implementada\n" for a code that is no instruction;
// nothing for STOP).
std::size_t writeTraceEntry(const StepResult& result, char* out, std::size_t room);
// The display after an instruction in mode 0: registers, flags, ports 0 to 2.
// Mode 1 ("-p1") shows the same after clearing the screen.
std::size_t writeFullDisplay(const ProcessorState& cpu, char* out, std::size_t room);
// The display of mode 2 ("-p2", the port view), which zorvi shows after
// clearing the screen only when a port was written since the last one (for
// a host that shows it after every step: when result.portWritten >= 0): the
// cursor-home line, registers and flags, "=== PORT ===", ports 0 to 2.
std::size_t writePortView(const ProcessorState& cpu, char* out, std::size_t room);

}  // namespace zorvi::simulator

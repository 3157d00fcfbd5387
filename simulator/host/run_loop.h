// The zorvi program's run: the start display, the run loop in its three
// display modes and its quiet form, the pauses and the screen clearing. A
// SimulatorRun holds everything one run needs, so tests and fuzzers can make
// as many fresh runs as they like in one process.
#pragma once

#include <cstdint>
#include <vector>

#include "clear_program.h"
#include "cycle.h"
#include "output.h"
#include "pause.h"
#include "port_write_log.h"
#include "processor_state.h"

namespace zorvi::simulator {

using ClearScreenFn = void (*)(SimulatorRun& run);

struct SimulatorRun {
    ProcessorState cpu;
    int tipePrint = 0;   // 0 full display, 1 clear screen first ("-p1"), 2 port view ("-p2")
    int timeWait = 0;    // pause after every instruction in ms; <= 0 means none ("-t")
    bool quiet = false;  // --quiet: no banner, trace or display; only the end of the run
    bool noWait = false; // --no-wait: neither "-t" nor WAIT nor NOP pauses
    bool interactive = false;  // output is a terminal: show lines as a line-buffered stream would
    Output out;
    SleepFn sleepcp = sleepMilliseconds;
    ClearScreenFn clearScreen = replayClearProgram;
    ProgramCapture clear;  // what "clear" wrote: started with a run in modes 1 and 2, or at the first clearing
    int errorFd = 2;       // where the standard error bytes of clear are replayed
    PortInputs* inputs = nullptr;  // an outside device that IN reads, or none
    bool logWrites = false;        // keep every write to ports 0 to 9 in `writes`
    PortWriteLog writes;
    unsigned long long steps = 0;  // instruction cycles run, the one that met STOP or a non-instruction included
    bool countExecuted = false;    // --coverage: count in `executed` the cycles begun at each address
    std::uint64_t executed[kMemorySize];  // set to zero by startRun when counted; they add up to `steps`
};

// A value put into the machine after the start clears R0 to R3 and before
// the first display.
struct Preset {
    enum class Kind { kRegister, kPort, kMemory, kFlag };
    Kind kind;
    int target;  // register 0 to 3 (R0 to R3) or 4 (SP), port 0 to 9, the first address, or a flag bit of xRS
    std::vector<std::uint8_t> values;  // one value (0 or 1 for a flag), or for memory the bytes from `target` on
};
inline constexpr int kPresetSP = 4;

// Puts the presets into the machine, in order.
void applyPresets(ProcessorState& cpu, const std::vector<Preset>& presets);

// How a run loop ended.
enum class RunEnd {
    kStop,           // STOP; "\n----STOP----\n" printed
    kUnimplemented,  // a code that is no instruction; "ERROR ejecucion" printed
    kStepLimit,      // the limit of instruction cycles was reached; nothing printed
    kOutputFailed,   // standard output could no longer be written
};

// The text a run ends with: "\n----STOP----\n" at STOP, "ERROR ejecucion"
// at a code that is no instruction, nothing otherwise.
void putEndText(Output& out, RunEnd end);

// On a terminal, an unfinished line is shown once this many bytes of it are
// waiting, as a line-buffered stream shows it when its buffer is full.
inline constexpr std::size_t kTerminalLineBuffer = 1024;

// General registers cleared, presets put in, then the banner and the first
// display (not in quiet runs).
void startRun(SimulatorRun& run, const std::vector<Preset>& presets = {});

// Runs instructions until STOP, a code that is no instruction, an output
// failure, or `maxSteps` instruction cycles (a negative limit means none).
RunEnd runLoop(SimulatorRun& run, long long maxSteps = -1);

// The display of the current mode after an instruction (mode 2: only after
// a port write, and it clears testPort).
void showDisplay(SimulatorRun& run);

// The quiet run loop at full machine speed (quiet_loop.cpp): no output at
// all, the registers kept in the processor's own registers. Pauses only
// through run.sleepcp for WAIT and NOP, and not at all with run.noWait.
RunEnd runQuietLoop(SimulatorRun& run, unsigned long long maxSteps);

}  // namespace zorvi::simulator

// Clearing the screen as the "clear" program does, for display modes 1 and
// 2: clear is started once per run, without a shell, and what it wrote is
// replayed at every clearing.
#pragma once

#include <cstddef>

namespace zorvi::simulator {

struct SimulatorRun;

// What a program wrote on standard output and standard error, kept to
// replay it: "clear" is run once, and every later clearing of the screen
// writes the same bytes without starting a process.
struct ProgramCapture {
    static constexpr std::size_t kMaxBytes = 4096;  // per stream; a clear sequence is a few dozen
    bool taken = false;  // the program has run, or could not be started (then both are empty)
    std::size_t outLen = 0;
    std::size_t errLen = 0;
    bool errReplayed = false;  // the standard error bytes went out once already
    char out[kMaxBytes];
    char err[kMaxBytes];
    // While the program runs (started, not yet finished): its process and
    // the read ends of its two streams.
    int pid = -1;
    int outFd = -1;
    int errFd = -1;
};

// Starts argv[0], looked up in PATH without a shell, with argv and the
// current environment, its standard output and standard error going to the
// capture. A program that cannot be started leaves the capture taken and
// empty at once.
void startCapture(const char* const* argv, ProgramCapture& capture);
// Reads what the started program writes on both streams until it closes
// them (the bytes beyond kMaxBytes of a stream are read and dropped), waits
// for it and marks the capture taken. Does nothing when none is running.
void finishCapture(ProgramCapture& capture);
// Both at once.
void captureProgramOutput(const char* const* argv, ProgramCapture& capture);

// Clears the terminal as the "clear" program does: its standard output
// bytes go into the output in front of the unfinished trace line, where a
// run of clear after the complete lines would put them, and its standard
// error bytes (the complaint about a missing TERM) go to run.errorFd at the
// first clearing only: the same complaint at every display would bury the
// trace. Clear itself runs only once: started by startClearProgram, or else
// here the first time.
void replayClearProgram(SimulatorRun& run);
// Starts "clear" for replayClearProgram ahead of the first clearing, so that
// it runs while the machine does.
void startClearProgram(SimulatorRun& run);

}  // namespace zorvi::simulator

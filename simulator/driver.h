// The zorvi program: command line, image loading, the run loop and its three
// display modes. A SimulatorRun holds everything one run needs, so tests and
// fuzzers can make as many fresh runs as they like in one process.
#pragma once

#include "cycle.h"
#include "output.h"
#include "processor_state.h"

namespace zorvi {

struct SimulatorRun;
using ClearScreenFn = void (*)(SimulatorRun& run);

// What a program wrote on standard output and standard error, kept to
// replay it: "clear" is run once, and every later clearing of the screen
// writes the same bytes without starting a process.
struct ProgramCapture {
    static constexpr std::size_t kMaxBytes = 4096;  // per stream; a clear sequence is a few dozen
    bool taken = false;  // the program has run, or could not be started (then both are empty)
    std::size_t outLen = 0;
    std::size_t errLen = 0;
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
// error bytes (the complaint about a missing TERM) go to run.errorFd. Clear
// itself runs only once: started by startClearProgram, or else here the
// first time.
void replayClearProgram(SimulatorRun& run);
// Starts "clear" for replayClearProgram ahead of the first clearing, so that
// it runs while the machine does.
void startClearProgram(SimulatorRun& run);
// The real millisecond pause; values of 0 or less do not pause.
void sleepMilliseconds(int milliseconds);

struct SimulatorRun {
    ProcessorState cpu;
    int tipePrint = 0;   // 0 full display, 1 clear screen first ("-p1"), 2 port view ("-p2")
    int timeWait = 0;    // pause after every instruction in ms; <= 0 means none ("-t")
    bool interactive = false;  // output is a terminal: show complete lines as a line-buffered stream would
    Output out;
    SleepFn sleepcp = sleepMilliseconds;
    ClearScreenFn clearScreen = replayClearProgram;
    ProgramCapture clear;  // what "clear" wrote: started with a run in modes 1 and 2, or at the first clearing
    int errorFd = 2;       // where the standard error bytes of clear are replayed
    PortInputs* inputs = nullptr;  // an outside device that IN reads, or none
};

constexpr int kExitStop = 0;
constexpr int kExitNotImplemented = 1;
constexpr int kExitUsage = 255;
constexpr int kStepLimitReached = -2;

// Reads the options from argv[1] on (the image name is tested too) and
// prints "time=%03d" for every "-t".
void readOptions(SimulatorRun& run, int argc, const char* const* argv);

// Loads an image file by the machine's loading rule. Returns false (and
// prints nothing) when it cannot be opened or read, or is a directory.
bool loadImageFile(SimulatorRun& run, const char* path);

// Banner, general registers cleared, first display.
void startRun(SimulatorRun& run);

// Runs instructions until STOP (kExitStop), a code that is no instruction
// (kExitNotImplemented), an output failure (kExitUsage), or `maxSteps`
// instructions (kStepLimitReached; a negative limit means none).
int runLoop(SimulatorRun& run, long long maxSteps = -1);

// The whole program on a command line; returns the exit status. All output
// has been handed to the drain when it returns.
int runSimulator(SimulatorRun& run, int argc, const char* const* argv);

}  // namespace zorvi

// The zorvi program's command line: the words of the first program ("-t",
// "-p1", "-p2", scanned from the image name on, every other word ignored),
// the long options for scripts after the image name, --help and --version,
// and the whole program put together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run_loop.h"

namespace zorvi::simulator {

struct Options {
    int tipePrint = 0;
    int timeWait = 0;
    std::vector<int> timeLines;  // every "-t" value in order, each printed as "time=%03d"
    bool quiet = false;
    bool noWait = false;
    long long maxSteps = -1;     // none
    std::vector<Preset> presets;  // in command-line order: a later one wins
    std::vector<std::uint8_t> inputs[kPortCount];
    bool coverage = false;        // --coverage: the state counts the cycles at each address
    bool wantState = false;
    std::string statePath;        // "-": standard output
};

// Reads every option of argv. Returns false, with `error` holding the
// ERROR line to print, for a long option with a missing or bad value.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// The words of the first program only: sets the display mode and the pause
// and prints "time=%03d" for every "-t" (the fuzzers' and tests' way in).
void readOptions(SimulatorRun& run, int argc, const char* const* argv);

// Loads an image file by the machine's loading rule. Returns false (and
// prints nothing) when it cannot be opened or read, or is a directory.
bool loadImageFile(SimulatorRun& run, const char* path);

// The text of --help and -h.
extern const char kHelpText[];

// The whole program on a command line; returns the exit status. All output
// has been handed to the drain when it returns.
int runSimulator(SimulatorRun& run, int argc, const char* const* argv);

}  // namespace zorvi::simulator

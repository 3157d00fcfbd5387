// zorvi: runs a ZORVI memory image and traces every instruction.
#include <unistd.h>

#include <cstdint>

#include "driver.h"

namespace {
// Static storage: the run holds the 64 KiB output buffer.
zorvi::SimulatorRun run;
}  // namespace

int main(int argc, char** argv) {
    run.out.drain = zorvi::writeToDescriptor;
    run.out.context = reinterpret_cast<void*>(static_cast<std::intptr_t>(STDOUT_FILENO));
    run.interactive = ::isatty(STDOUT_FILENO) != 0;
    const int status = zorvi::runSimulator(run, argc, argv);
    if (run.out.failed) {
        static const char message[] = "ERROR escribiendo salida estandar\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        return 255;
    }
    return status;
}

// zorvi: runs a ZORVI memory image and traces every instruction.
#include <unistd.h>

#include <new>

#include "command_line.h"
#include "standard_descriptors.h"
#include "standard_output.h"
#include "zorvi/exit_status.h"

namespace {
// Static storage, nothing allocated. A trace runs to hundreds of megabytes;
// written 256 KiB at a time it goes into a file in about a quarter less
// time than in 64 KiB writes. Larger buffers gain little more there and no
// longer stay in the processor's cache, which costs when the output goes
// nowhere (/dev/null).
zorvi::simulator::SimulatorRun run;
char outputBuffer[1 << 18];
}  // namespace

int main(int argc, char** argv) {
    zorvi::ensureStandardDescriptors();
    zorvi::simulator::useStandardOutput(run, outputBuffer, sizeof outputBuffer);
    int status;
    try {
        status = zorvi::simulator::runSimulator(run, argc, argv);
    } catch (const std::bad_alloc&) {
        // Nothing grows with the run; what is left is a limit far below
        // what any run needs.
        zorvi::simulator::flushOutput(run.out);
        static const char message[] = "zorvi: out of memory\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        return zorvi::exit_status::kFailure;
    }
    return zorvi::simulator::finishStandardOutput(run, status);
}

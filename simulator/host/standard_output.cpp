/*
 * Binds a run's Output to a descriptor by storing the number itself in the drain context, not a
 * pointer to it, so moving from standard output to standard error only replaces that value. The
 * interactive flag is worked out again with each move, and a drain that failed during the run
 * shows up at the end in the exit status.
 */
#include "standard_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "zorvi/exit_status.h"
#include "run_loop.h"
#include "write_all.h"

namespace zorvi::simulator {

bool writeToDescriptor(void* context, const char* bytes, std::size_t size) {
    return writeAll(static_cast<int>(reinterpret_cast<std::intptr_t>(context)), bytes, size);
}

void useStandardOutput(SimulatorRun& run, char* buffer, std::size_t size) {
    useBuffer(run.out, buffer, size);
    run.out.drain = writeToDescriptor;
    run.out.context = reinterpret_cast<void*>(static_cast<std::intptr_t>(STDOUT_FILENO));
    run.interactive = ::isatty(STDOUT_FILENO) != 0;
    // Where the system refuses, the pipe stays as it is.
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
}

void useStandardErrorForRun(SimulatorRun& run) {
    // A second call also returns here, since the context then holds the standard error descriptor.
    if (run.out.drain != writeToDescriptor ||
        run.out.context != reinterpret_cast<void*>(static_cast<std::intptr_t>(STDOUT_FILENO)))
        return;
    // Must precede the new context: the drain takes its descriptor from there when the bytes
    // leave.
    flushOutput(run.out);
    run.out.context = reinterpret_cast<void*>(static_cast<std::intptr_t>(STDERR_FILENO));
    run.interactive = ::isatty(STDERR_FILENO) != 0;
}

int finishStandardOutput(const SimulatorRun& run, int status) {
    if (!run.out.failed) return status;
    static const char message[] = "ERROR escribiendo salida estandar\n";
    (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    return exit_status::kFailure;
}

}  // namespace zorvi::simulator

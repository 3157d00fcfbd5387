// zorvi: runs a ZORVI memory image and traces every instruction.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "driver.h"
#include "standard_descriptors.h"

namespace {
// Static storage, nothing allocated. A trace runs to hundreds of megabytes;
// written 256 KiB at a time it goes into a file in about a quarter less
// time than in 64 KiB writes. Larger buffers gain little more there and no
// longer stay in the processor's cache, which costs when the output goes
// nowhere (/dev/null).
zorvi::SimulatorRun run;
char outputBuffer[1 << 18];
}  // namespace

int main(int argc, char** argv) {
    zorvi::ensureStandardDescriptors();
    zorvi::useBuffer(run.out, outputBuffer, sizeof outputBuffer);
    run.out.drain = zorvi::writeToDescriptor;
    run.out.context = reinterpret_cast<void*>(static_cast<std::intptr_t>(STDOUT_FILENO));
    run.interactive = ::isatty(STDOUT_FILENO) != 0;
    // Into a pipe, a larger pipe means fewer switches between this process
    // and its reader. Where the system refuses, the pipe stays as it is.
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    const int status = zorvi::runSimulator(run, argc, argv);
    if (run.out.failed) {
        static const char message[] = "ERROR escribiendo salida estandar\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        return 255;
    }
    return status;
}

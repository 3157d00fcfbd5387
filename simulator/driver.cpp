#include "driver.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "display.h"

extern char** environ;

namespace zorvi {

namespace {

const char kEqualsLine[] = "================================\n";

// Leading blanks, an optional sign, digits; stops at anything else. Values
// beyond the int range saturate instead of overflowing.
int readDecimal(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

void printUsage(Output& out) {
    putText(out,
            "ERROR Debes incluir fichero.bin\n"
            "Formato  zorvi fichero.bin \n"
            "\t-t Tiempo entre operaciones\n"
            "\t-p1 Imprimir borrando pantalla\n"
            "\t-p2 Imprimir solo puertos\n");
}

void showDisplay(SimulatorRun& run) {
    ProcessorState& cpu = run.cpu;
    Output& out = run.out;
    switch (run.tipePrint) {
        case 2:
            if (cpu.testPort != 1) return;
            run.clearScreen(run);
            putText(out, "\x1b[<1>;<1>H\n");
            rnPrint(out);
            rPrint(cpu, out);
            putText(out, "\n=== PORT ===\n");
            portPrint(cpu, out, 0, 3);
            putText(out, kEqualsLine);
            cpu.testPort = 0;
            break;
        case 1:
            run.clearScreen(run);
            [[fallthrough]];
        default:
            rnPrint(out);
            rPrint(cpu, out);
            portPrint(cpu, out, 0, 3);
            putText(out, kEqualsLine);
            break;
    }
    if (run.interactive) flushCompleteLines(out);
}

}  // namespace

void sleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    const long long micro = static_cast<long long>(milliseconds) * 1000;
    timespec wait{static_cast<time_t>(micro / 1000000), static_cast<long>(micro % 1000000) * 1000};
    timespec left{};
    while (::nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

void runClearProgram(SimulatorRun& run) {
    // The complete lines reach the screen before it is cleared; the trace
    // text still open stays pending, so it shows at the top of the cleared
    // screen.
    flushCompleteLines(run.out);
    char name[] = "clear";
    char* argv[] = {name, nullptr};
    pid_t pid;
    if (::posix_spawnp(&pid, "clear", nullptr, nullptr, argv, environ) != 0) return;
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void readOptions(SimulatorRun& run, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-t") == 0) {
            // "-t" as the last word has no value: it counts as 0.
            run.timeWait = (i + 1 < argc) ? readDecimal(argv[i + 1]) : 0;
            char line[32];
            const int n = std::snprintf(line, sizeof line, "time=%03d\n", run.timeWait);
            putBytes(run.out, line, static_cast<std::size_t>(n));
            ++i;
            if (i >= argc) break;
        }
        if (std::strcmp(argv[i], "-p1") == 0) run.tipePrint = 1;
        if (std::strcmp(argv[i], "-p2") == 0) run.tipePrint = 2;
    }
}

bool loadImageFile(SimulatorRun& run, const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Only 255 bytes: address 255 is the first stack slot and is never loaded.
    std::uint8_t bytes[kMemorySize - 1];
    std::size_t size = 0;
    while (size < sizeof bytes) {
        const ssize_t got = ::read(fd, bytes + size, sizeof bytes - size);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    loadImage(run.cpu, bytes, size);
    return true;
}

void startRun(SimulatorRun& run) {
    putText(run.out, "Hello world! ZORVI-v3\n");
    for (std::uint8_t& r : run.cpu.REG) r = 0;
    rnPrint(run.out);
    rPrint(run.cpu, run.out);
    putText(run.out, "*********************************************************\n\n");
}

int runLoop(SimulatorRun& run, long long maxSteps) {
    for (long long steps = 0; maxSteps < 0 || steps < maxSteps; ++steps) {
        if (exeOperacion(run.cpu, run.out, run.sleepcp) == -1) {
            putText(run.out, "ERROR ejecucion");
            return kExitNotImplemented;
        }
        if (run.cpu.op == kCodeStop) {
            putText(run.out, "\n----STOP----\n");
            return kExitStop;
        }
        showDisplay(run);
        if (run.timeWait > 0) {
            if (run.interactive) flushCompleteLines(run.out);
            run.sleepcp(run.timeWait);
        }
        // An output that can no longer be written ends the run: an endless
        // program would otherwise never stop.
        if (run.out.failed) return kExitUsage;
    }
    return kStepLimitReached;
}

int runSimulator(SimulatorRun& run, int argc, const char* const* argv) {
    int status;
    if (argc < 2) {
        printUsage(run.out);
        status = kExitUsage;
    } else if (!loadImageFile(run, argv[1])) {
        putText(run.out, "ERROR abriendo fichero  \n");
        status = kExitUsage;
    } else {
        readOptions(run, argc, argv);
        startRun(run);
        status = runLoop(run);
    }
    flushOutput(run.out);
    return status;
}

}  // namespace zorvi

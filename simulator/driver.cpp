#include "driver.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cycle_step.h"
#include "display.h"
#include "display_pieces.h"

extern char** environ;

namespace zorvi {

namespace {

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
    switch (run.tipePrint) {
        case 2:
            if (cpu.testPort != 1) return;
            run.clearScreen(run);
            portView(cpu, run.out);
            cpu.testPort = 0;
            break;
        case 1:
            run.clearScreen(run);
            fullDisplay(cpu, run.out);
            break;
        default:
            fullDisplay(cpu, run.out);
            break;
    }
    if (run.interactive) flushCompleteLines(run.out);
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    return writeToDescriptor(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), bytes, size);
}

// Appends what is readable on `fd` to the first `max` bytes of `into`;
// returns false at the end of the stream.
bool readSome(int fd, char* into, std::size_t& len, std::size_t max) {
    char chunk[4096];
    ssize_t got;
    do {
        got = ::read(fd, chunk, sizeof chunk);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    const std::size_t keep = std::min(static_cast<std::size_t>(got), max - len);
    std::memcpy(into + len, chunk, keep);
    len += keep;
    return true;
}

}  // namespace

void sleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    const long long micro = static_cast<long long>(milliseconds) * 1000;
    timespec wait{static_cast<time_t>(micro / 1000000), static_cast<long>(micro % 1000000) * 1000};
    timespec left{};
    while (::nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

void startCapture(const char* const* argv, ProgramCapture& capture) {
    capture.taken = true;
    capture.outLen = capture.errLen = 0;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    pid_t pid;
    const bool started =
        ::posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (!started) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return;
    }
    capture.taken = false;
    capture.pid = pid;
    capture.outFd = outPipe[0];
    capture.errFd = errPipe[0];
}

void finishCapture(ProgramCapture& capture) {
    if (capture.pid < 0) return;
    // Both streams at once, so a program that fills one pipe while we wait
    // on the other cannot stall.
    pollfd fds[2] = {{capture.outFd, POLLIN, 0}, {capture.errFd, POLLIN, 0}};
    int streams = 2;
    while (streams > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (pollfd& f : fds) {
            if (f.fd < 0 || f.revents == 0) continue;
            const bool more = f.fd == capture.outFd
                                  ? readSome(f.fd, capture.out, capture.outLen, ProgramCapture::kMaxBytes)
                                  : readSome(f.fd, capture.err, capture.errLen, ProgramCapture::kMaxBytes);
            if (!more) {
                f.fd = -1;
                --streams;
            }
        }
    }
    int status;
    while (::waitpid(capture.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(capture.outFd);
    ::close(capture.errFd);
    capture.pid = capture.outFd = capture.errFd = -1;
    capture.taken = true;
}

void captureProgramOutput(const char* const* argv, ProgramCapture& capture) {
    startCapture(argv, capture);
    finishCapture(capture);
}

void startClearProgram(SimulatorRun& run) {
    if (run.clear.taken || run.clear.pid >= 0) return;
    const char* const argv[] = {"clear", nullptr};
    startCapture(argv, run.clear);
}

void replayClearProgram(SimulatorRun& run) {
    startClearProgram(run);
    finishCapture(run.clear);
    const std::size_t upToClear = insertBeforeUnfinishedLine(run.out, run.clear.out, run.clear.outLen);
    if (run.clear.errLen > 0) {
        // The complete lines and the clear bytes go out first, so that
        // where both streams share a file the complaint follows them, as it
        // does when clear runs at this point.
        flushPrefix(run.out, upToClear);
        (void)writeAll(run.errorFd, run.clear.err, run.clear.errLen);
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

namespace {

// The run loop for one display mode (anything but 1 and 2 is mode 0), so
// that the mode costs nothing per instruction.
template <int Mode>
int runLoopInMode(SimulatorRun& run, long long maxSteps) {
    ProcessorState& cpu = run.cpu;
    Output& out = run.out;
    // The options do not change during a run.
    const int pause = run.timeWait;
    const bool interactive = run.interactive;
    const SleepFn sleepcp = run.sleepcp;
    // The end of the buffered output is kept in a local for the loop: every
    // byte the loop stores could alias out.len, which would otherwise be
    // reloaded and stored for every piece. out.len is brought up to date
    // (commit) before anything else looks at the output, and read back
    // (resume) afterwards.
    char* p = out.data + out.len;
    // So is the program counter: cpu.xPC is stored after every instruction
    // for the displays, but never read back.
    std::uint8_t pc = cpu.xPC;
    auto commit = [&] { out.len = static_cast<std::size_t>(p - out.data); };
    auto resume = [&] { p = out.data + out.len; };
    // Room for one trace entry and a full display.
    char* const roomLeft = out.data + out.capacity - (step::kTraceRoom + show::kFullDisplayRoom);
    unsigned long long stepsLeft = maxSteps < 0 ? ~0ull : static_cast<unsigned long long>(maxSteps);
    for (; stepsLeft > 0; --stepsLeft) {
        if (p > roomLeft) {
            commit();
            flushOutput(out);
            resume();
            // An output that can no longer be written ends the run: an
            // endless program would otherwise never stop.
            if (out.failed) return kExitUsage;
        }
        step::Fetch f;
        if (!step::fetch(cpu, pc, f)) {
            commit();
            putText(out, "\n----STOP----\n");
            return kExitStop;
        }
        p = step::writeTrace(p, f);
        int asked = 0;
        const bool executed = step::execute(cpu, f.code, f.n, pc, asked, run.inputs);
        cpu.xPC = pc;
        // WAIT and NOP pause before their display, as the instruction runs.
        if (asked > 0) sleepcp(asked);
        if (!executed) {
            commit();
            putText(out, "ERROR ejecucion");
            return kExitNotImplemented;
        }
        if constexpr (Mode == 1 || Mode == 2) {
            if (Mode == 1 || cpu.testPort == 1) {
                commit();
                showDisplay(run);
                resume();
                if (out.failed) return kExitUsage;
            }
        } else {
            p = show::writeFullDisplay(p, cpu);
            if (interactive) {
                commit();
                flushCompleteLines(out);
                resume();
                if (out.failed) return kExitUsage;
            }
        }
        if (pause > 0) {
            commit();
            if (interactive) flushCompleteLines(out);
            sleepcp(pause);
            resume();
            if (out.failed) return kExitUsage;
        }
    }
    commit();
    return kStepLimitReached;
}

}  // namespace

int runLoop(SimulatorRun& run, long long maxSteps) {
    switch (run.tipePrint) {
        case 1: return runLoopInMode<1>(run, maxSteps);
        case 2: return runLoopInMode<2>(run, maxSteps);
        default: return runLoopInMode<0>(run, maxSteps);
    }
}

int runSimulator(SimulatorRun& run, int argc, const char* const* argv) {
    int status;
    // Only the first word is looked at: a later "--help" is an ignored word,
    // and an image really called so is run as "./--help".
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        putText(run.out, "zorvi " ZORVI_VERSION "\n");
        status = kExitStop;
    } else if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        // The usage exactly as a bare run shows it.
        printUsage(run.out);
        putText(run.out, "Manual: man zorvi\n");
        status = kExitStop;
    } else if (argc < 2) {
        printUsage(run.out);
        status = kExitUsage;
    } else if (!loadImageFile(run, argv[1])) {
        putText(run.out, "ERROR abriendo fichero  \n");
        status = kExitUsage;
    } else {
        readOptions(run, argc, argv);
        // Clear takes about as long to start as a million instructions
        // take to run; started now, it runs beside them.
        const bool clearing = (run.tipePrint == 1 || run.tipePrint == 2) && run.clearScreen == replayClearProgram;
        if (clearing) startClearProgram(run);
        startRun(run);
        status = runLoop(run);
        if (clearing) finishCapture(run.clear);
    }
    flushOutput(run.out);
    return status;
}

}  // namespace zorvi

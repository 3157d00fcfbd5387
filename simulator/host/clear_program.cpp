#include "clear_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "run_loop.h"
#include "standard_output.h"
#include "write_all.h"

extern char** environ;

namespace zorvi::simulator {

namespace {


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
    if (run.clear.errLen > 0 && !run.clear.errReplayed) {
        run.clear.errReplayed = true;
        // The complete lines and the clear bytes go out first, so that
        // where both streams share a file the complaint follows them, as it
        // does when clear runs at this point.
        flushPrefix(run.out, upToClear);
        (void)writeAll(run.errorFd, run.clear.err, run.clear.errLen);
    }
}

}  // namespace zorvi::simulator

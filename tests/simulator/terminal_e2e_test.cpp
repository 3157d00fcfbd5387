// The real zorvi program writing to a terminal (a pseudo-terminal here): in
// the port view, a program that writes no port still shows its trace line as
// it grows, as a line-buffered stream would, instead of nothing at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_program.h"

extern char** environ;

namespace {

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST(ZorviTerminal, PortViewShowsALongTraceLineWhileTheProgramRuns) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("loop.bin"), std::string("\xc1\x00", 2));  // JMP 0, for ever
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios raw;
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);  // bytes as written: no line end turned into "\r\n"
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);

    // A pause of 5 ms after every instruction: the 256 KiB buffer would take
    // a minute to fill, 1,024 bytes take a quarter of a second.
    const std::string image = dir.file("loop.bin");
    std::vector<std::string> args{ZORVI_BIN, image, "-p2", "-t", "5"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
    pid_t pid;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);

    const std::string banner = "time=005\nHello world! ZORVI-v3\n";
    const std::string entry = "OP=193\tPC=000\t JMP 0";
    std::string seen;
    const double deadline = now() + 20;
    while (seen.size() < 2048 && now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        char chunk[4096];
        const ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got <= 0) break;
        seen.append(chunk, static_cast<std::size_t>(got));
    }
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    ::close(master);

    // The start display at once, then the open trace line in pieces.
    const std::size_t traceAt = seen.find(entry);
    ASSERT_NE(traceAt, std::string::npos) << seen.size() << " bytes seen";
    EXPECT_EQ(seen.rfind(banner, 0), 0u) << seen.substr(0, 80);
    const std::string trace = seen.substr(traceAt);
    EXPECT_GE(trace.size(), 1024u);
    EXPECT_EQ(trace.find('\n'), std::string::npos);
    for (std::size_t at = 0; at + entry.size() <= trace.size(); at += entry.size())
        ASSERT_EQ(trace.compare(at, entry.size(), entry), 0) << at;
}

}  // namespace

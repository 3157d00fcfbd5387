// Time and memory of the assembler's diagnostics on the sources that once
// made them blow up: a 1 MiB source with an error on every line, and one
// line of 1 MB. Each is assembled in this process (the core, its
// diagnostics and their printed form, as zorviCorrector and zorviDepurador
// use them) and by the program itself in a fresh folder, whose peak memory
// is taken from wait4. The program runs before the in-process rounds: a
// child started by posix_spawn shares this process's pages until it execs,
// and its peak counts them.
//
//   diagnostics_bench ZORVIENSAMBLADOR [ROUNDS]
//
// Targets: the 1 MiB source in well under a second (here: 0.5 s) in the
// program; the 1 MB line under 64 MB peak. Exit status 1 when one is missed
// or a run does not give the status and the diagnostics it should.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zorvi/assembler.h"
#include "zorvi/diagnostics.h"

extern char** environ;

namespace {

constexpr double kTargetSeconds = 0.5;
constexpr long kTargetPeakKiB = 64 * 1024;

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "diagnostics_bench: %s\n", message.c_str());
    std::exit(1);
}

struct ProgramRun {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
    std::string err;
};

// Runs the assembler on `source` in a fresh folder, standard error to a file.
ProgramRun runProgram(const std::string& program, const std::string& source) {
    char dirTemplate[] = "/tmp/zorvi_diag_bench_XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (dir == nullptr) die("cannot make a folder");
    const std::string folder = dir;
    std::ofstream(folder + "/p.asm", std::ios::binary) << source;
    const int devNull = ::open("/dev/null", O_RDWR);
    const int err = ::open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (devNull < 0 || err < 0) die("cannot open the output files");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> args = {program, "p.asm"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ProgramRun run;
    const double start = now();
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) die("cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {}
    run.seconds = now() - start;
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(devNull);
    ::close(err);
    std::ifstream in(folder + "/err", std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    for (const char* f : {"/p.asm", "/err", "/debug.asm", "/file.bin"}) ::unlink((folder + f).c_str());
    ::rmdir(folder.c_str());
    return run;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct InProcess {
    double seconds = 0;
    std::size_t diagnostics = 0;
    std::size_t printed = 0;
};

InProcess inProcess(const std::string& source, int rounds) {
    InProcess best;
    best.seconds = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const double start = now();
        const auto result = zorvi::assembler::assemble(source, {});
        const std::string text = zorvi::assembler::formatDiagnostics(result.diagnostics, "p.asm", source, false);
        const double seconds = now() - start;
        if (seconds < best.seconds) best.seconds = seconds;
        best.diagnostics = result.diagnostics.size();
        best.printed = text.size();
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) die("usage: diagnostics_bench ZORVIENSAMBLADOR [ROUNDS]");
    // The program runs in a folder of its own: its path must hold from there.
    char* absolute = ::realpath(argv[1], nullptr);
    if (absolute == nullptr) die(std::string("no program ") + argv[1]);
    const std::string program = absolute;
    std::free(absolute);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bool ok = true;

    // An unknown instruction on every line, 1 MiB in all.
    std::string everyLine;
    std::size_t lines = 0;
    for (; everyLine.size() + 10 <= (std::size_t{1} << 20); ++lines) everyLine += " movx r0\n";
    // One line of 1,000,000 bytes of instructions with an error in each.
    std::string oneLine;
    while (oneLine.size() + 11 <= 1000000) oneLine += " mov r9,r0 ";
    const std::size_t lineLength = oneLine.size();
    oneLine += "\n stop\n";

    ProgramRun best;
    best.seconds = 1e9;
    for (int i = 0; i < rounds; ++i) {
        ProgramRun r = runProgram(program, everyLine);
        if (r.seconds < best.seconds) best = std::move(r);
    }
    const ProgramRun line = runProgram(program, oneLine);

    const InProcess core = inProcess(everyLine, rounds);
    const std::size_t shown = count(best.err, ": error: ");
    std::printf("1 MiB, an error on each of %zu lines:\n", lines);
    std::printf("  in process   %.3f s  (%zu diagnostics, %zu bytes printed)\n", core.seconds, core.diagnostics,
                core.printed);
    std::printf("  program      %.3f s  peak %ld KiB  status %d  %zu errors shown\n", best.seconds, best.peakKiB,
                best.status, shown);
    if (core.diagnostics != lines || best.status != 1 || shown != zorvi::assembler::kDefaultMaxErrors ||
        best.err.find("note: " + std::to_string(lines - shown) + " more errors not shown") == std::string::npos) {
        std::printf("  WRONG: the diagnostics are not the ones expected\n");
        ok = false;
    }
    if (best.seconds > kTargetSeconds) {
        std::printf("  MISSED: target %.1f s\n", kTargetSeconds);
        ok = false;
    }

    const InProcess lineCore = inProcess(oneLine, rounds);
    std::printf("one line of %zu bytes:\n", lineLength);
    std::printf("  in process   %.3f s  (%zu diagnostics, %zu bytes printed)\n", lineCore.seconds,
                lineCore.diagnostics, lineCore.printed);
    std::printf("  program      %.3f s  peak %ld KiB  status %d  %zu bytes on stderr\n", line.seconds, line.peakKiB,
                line.status, line.err.size());
    if (line.status != 1 || line.err.size() > 4096) {
        std::printf("  WRONG: status or size of the diagnostics\n");
        ok = false;
    }
    if (line.peakKiB > kTargetPeakKiB) {
        std::printf("  MISSED: target %ld KiB\n", kTargetPeakKiB);
        ok = false;
    }
    return ok ? 0 : 1;
}

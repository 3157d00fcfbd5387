// Speed of zorviCorrector: 200 submissions of the worked exercise, graded on
// 10 cases. The submissions are, in turn under 200 names in a fresh folder:
// the exercise's right solution, its wrong solution for the empty table, the
// right one with JNZ turned into JMP (it never leaves its loop, so it runs
// every case to the step limit), and a source that does not assemble. It
// times the grading core in this process, one thread, and the program
// itself with -j 1 and -j 4, and checks what the program reports.
//
//   corrector_bench ZORVICORRECTOR EXERCISE_DIR [ROUNDS]
//
// Target: the program grades the folder in under one second with -j 1.
// Exit status 1 when a report is wrong or a run fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"
#include "grading.h"

extern char** environ;

namespace {

constexpr int kSubmissions = 200;
constexpr int kCases = 10;
constexpr double kTargetSeconds = 1.0;

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "corrector_bench: %s\n", message.c_str());
    std::exit(1);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) die("cannot write " + path);
}

// Ten tables of 0 to 50 bytes at different addresses, each with the sum
// that a right solution leaves in R0 and writes to port 0.
std::string casesFile() {
    std::ostringstream toml;
    toml << "[exercise]\nname = \"Sum of a table (benchmark)\"\nmax_steps = 5000\n";
    unsigned seed = 12345;
    for (int c = 0; c < kCases; ++c) {
        const int length = c == 0 ? 0 : (c * 7) % 51;
        const int address = 100 + (c * 13) % (156 - length);
        int sum = 0;
        toml << "\n[[case]]\nname = \"table " << c << "\"\nregisters = { R1 = " << address << " }\n"
             << "inputs = { 3 = [" << length << "] }\nmemory = { " << address << " = [";
        for (int i = 0; i < std::max(length, 1); ++i) {
            seed = seed * 1103515245u + 12345u;
            const int byte = static_cast<int>((seed >> 16) % 256);
            if (i < length) sum += byte;
            toml << (i ? ", " : "") << byte;
        }
        toml << "] }\n[case.expect]\nregisters = { R0 = " << sum % 256 << " }\nwrites = { 0 = [" << sum % 256
             << "] }\n";
    }
    return toml.str();
}

// The solution with its loop's JNZ turned into JMP.
std::string forever(std::string source) {
    const std::size_t at = source.find("jnz #loop");
    if (at == std::string::npos) die("the solution has no \"jnz #loop\"");
    source.replace(at, 3, "jmp");
    return source;
}

struct Run {
    double seconds = 0;
    int status = -1;
};

// Runs args with standard output into `outPath` and standard error into /dev/null.
Run runTimed(const std::vector<std::string>& args, const std::string& outPath) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (out < 0 || devNull < 0) die("cannot open the output files");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
    Run run;
    const double start = now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) die("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) die("wait failed");
    run.seconds = now() - start;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::close(out);
    ::close(devNull);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) die("usage: corrector_bench ZORVICORRECTOR EXERCISE_DIR [ROUNDS]");
    const std::string program = argv[1];
    const std::string exercise = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    char folderTemplate[] = "/tmp/corrector_bench.XXXXXX";
    if (!::mkdtemp(folderTemplate)) die("cannot make a folder");
    const std::string folder = folderTemplate;

    const std::vector<std::string> sources = {
        readFile(exercise + "/solution.asm"),
        readFile(exercise + "/wrong_empty_table.asm"),
        forever(readFile(exercise + "/solution.asm")),
        "        mov 5,r0\n        mov r0,r9\n        stop\n        end\n",  // R9: does not assemble
    };
    const std::string cases = folder + "/cases.toml";
    writeFile(cases, casesFile());
    std::vector<std::string> paths;
    for (int i = 0; i < kSubmissions; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/student%03d.asm", i);
        paths.push_back(folder + name);
        writeFile(paths.back(), sources[static_cast<std::size_t>(i) % sources.size()]);
    }
    const int right = (kSubmissions + 3) / 4;  // every fourth, from the first

    // The core in this process, one thread: what the program's work costs
    // without starting a process and reading files.
    const zorvi::corrector::ReadCasesResult read = zorvi::corrector::readCases(readFile(cases), cases);
    if (!read.ok) die(zorvi::corrector::formatCasesError(cases, read.error));
    std::vector<std::string> texts;
    for (const std::string& p : paths) texts.push_back(readFile(p));
    double core = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const double start = now();
        int passed = 0;
        for (std::size_t i = 0; i < texts.size(); ++i)
            passed += zorvi::corrector::gradeSource(read.exercise, paths[i], texts[i]).passedAll() ? 1 : 0;
        core = std::min(core, now() - start);
        if (passed != right) die("the core passed " + std::to_string(passed) + " submissions, not " + std::to_string(right));
    }

    const std::string expectedLine = "Points (" + std::to_string(right) + " of " + std::to_string(kSubmissions) +
                                     " submissions passed every case)\n";
    bool ok = true;
    double best[2] = {1e9, 1e9};
    const char* jobs[2] = {"1", "4"};
    for (int j = 0; j < 2; ++j) {
        for (int r = 0; r < rounds; ++r) {
            std::vector<std::string> args = {program, cases};
            args.insert(args.end(), paths.begin(), paths.end());
            args.insert(args.end(), {"-j", jobs[j], "--csv", folder + "/out.csv", "--junit", folder + "/out.xml"});
            const Run run = runTimed(args, folder + "/console.txt");
            best[j] = std::min(best[j], run.seconds);
            const std::string console = readFile(folder + "/console.txt");
            if (run.status != 1 || console.find(expectedLine) == std::string::npos) {
                std::fprintf(stderr, "corrector_bench: -j %s: status %d, the report lacks: %s", jobs[j], run.status,
                             expectedLine.c_str());
                ok = false;
            }
        }
    }

    std::printf("%d submissions x %d cases (a quarter of them running every case to the limit of 5000 steps),\n"
                "best of %d rounds:\n",
                kSubmissions, kCases, rounds);
    std::printf("  grading core, in process, 1 thread  %8.3f s\n", core);
    std::printf("  zorviCorrector -j 1                 %8.3f s\n", best[0]);
    std::printf("  zorviCorrector -j 4                 %8.3f s\n", best[1]);
    std::printf("target: under %.0f s with -j 1: %s\n", kTargetSeconds, best[0] < kTargetSeconds ? "met" : "NOT MET");

    for (const std::string& p : paths) ::unlink(p.c_str());
    for (const char* f : {"/cases.toml", "/out.csv", "/out.xml", "/console.txt"}) ::unlink((folder + f).c_str());
    ::rmdir(folder.c_str());
    return ok ? 0 : 1;
}

// Speed of zorviCorrector. First 200 submissions of the worked exercise,
// graded on 10 cases. The submissions are, in turn under 200 names in a fresh folder:
// the exercise's right solution, its wrong solution for the empty table, the
// right one with JNZ turned into JMP (it never leaves its loop, so it runs
// every case to the step limit), and a source that does not assemble. It
// times the grading core in this process, one thread, and the program
// itself with -j 1 and -j 4, and checks what the program reports.
//
//   corrector_bench ZORVICORRECTOR EXERCISE_DIR [ROUNDS]
//
// Target: the program grades the folder in under one second with -j 1.
//
// Then a class's worth: 2,000 such submissions on 20 cases with -j 8
// (target: under 0.5 s), and 200 submissions of the exercise max_table (the
// folder beside EXERCISE_DIR) on 20 cases that [[generate]] draws and the
// reference judges, with -j 8 (target: under 2 s). The reference runs once
// per generated case when the exercise is prepared, not once per
// submission: the in-process figures show the preparation apart.
//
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
constexpr int kClassSubmissions = 2000;
constexpr int kClassCases = 20;
constexpr double kClassTargetSeconds = 0.5;
constexpr int kGeneratedSubmissions = 200;
constexpr int kGeneratedCases = 20;
constexpr double kGeneratedTargetSeconds = 2.0;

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
std::string casesFile(int cases) {
    std::ostringstream toml;
    toml << "[exercise]\nname = \"Sum of a table (benchmark)\"\nmax_steps = 5000\n";
    unsigned seed = 12345;
    for (int c = 0; c < cases; ++c) {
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

// Writes `count` submissions, in turn each of `sources`, into `folder`.
std::vector<std::string> writeSubmissions(const std::string& folder, const char* prefix, int count,
                                          const std::vector<std::string>& sources) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s%04d.asm", prefix, i);
        paths.push_back(folder + name);
        writeFile(paths.back(), sources[static_cast<std::size_t>(i) % sources.size()]);
    }
    return paths;
}

// The best time of `rounds` runs of the program on `paths` with -j `jobs`;
// every run must end with status 1 and say that `right` passed.
double timeProgram(const std::string& program, const std::string& folder, const std::string& cases,
                   const std::vector<std::string>& paths, const char* jobs, int rounds, int right, bool& ok) {
    const std::string expectedLine = "Points (" + std::to_string(right) + " of " + std::to_string(paths.size()) +
                                     " submissions passed every case)\n";
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::string> args = {program, cases};
        args.insert(args.end(), paths.begin(), paths.end());
        args.insert(args.end(), {"-j", jobs, "--csv", folder + "/out.csv", "--junit", folder + "/out.xml"});
        const Run run = runTimed(args, folder + "/console.txt");
        best = std::min(best, run.seconds);
        const std::string console = readFile(folder + "/console.txt");
        if (run.status != 1 || console.find(expectedLine) == std::string::npos) {
            std::fprintf(stderr, "corrector_bench: %zu submissions, -j %s: status %d, the report lacks: %s", paths.size(), jobs,
                         run.status, expectedLine.c_str());
            ok = false;
        }
    }
    return best;
}

// The in-process core's best time for grading `paths` one after another.
double timeCore(const zorvi::corrector::Exercise& exercise, const std::vector<std::string>& paths, int rounds, int right) {
    std::vector<std::string> texts;
    for (const std::string& p : paths) texts.push_back(readFile(p));
    double core = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const double start = now();
        int passed = 0;
        for (std::size_t i = 0; i < texts.size(); ++i)
            passed += zorvi::corrector::gradeSource(exercise, paths[i], texts[i]).passedAll() ? 1 : 0;
        core = std::min(core, now() - start);
        if (passed != right) die("the core passed " + std::to_string(passed) + " submissions, not " + std::to_string(right));
    }
    return core;
}

zorvi::corrector::Exercise readExercise(const std::string& path) {
    const zorvi::corrector::ReadCasesResult read = zorvi::corrector::readCases(readFile(path), path);
    if (!read.ok) die(zorvi::corrector::formatCasesError(path, read.error));
    return read.exercise;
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

    const std::string broken = "        mov 5,r0\n        mov r0,r9\n        stop\n        end\n";  // R9: does not assemble
    const std::vector<std::string> sources = {
        readFile(exercise + "/solution.asm"),
        readFile(exercise + "/wrong_empty_table.asm"),
        forever(readFile(exercise + "/solution.asm")),
        broken,
    };
    const std::string cases = folder + "/cases.toml";
    writeFile(cases, casesFile(kCases));
    const std::vector<std::string> paths = writeSubmissions(folder, "student", kSubmissions, sources);
    const int right = (kSubmissions + 3) / 4;  // every fourth, from the first

    // The core in this process, one thread: what the program's work costs
    // without starting a process and reading files.
    const double core = timeCore(readExercise(cases), paths, rounds, right);
    bool ok = true;
    const double j1 = timeProgram(program, folder, cases, paths, "1", rounds, right, ok);
    const double j4 = timeProgram(program, folder, cases, paths, "4", rounds, right, ok);

    // A class: 2,000 submissions on 20 cases.
    const std::string classCases = folder + "/class.toml";
    writeFile(classCases, casesFile(kClassCases));
    const std::vector<std::string> classPaths = writeSubmissions(folder, "class", kClassSubmissions, sources);
    const int classRight = (kClassSubmissions + 3) / 4;
    const double classCore = timeCore(readExercise(classCases), classPaths, rounds, classRight);
    const double class8 = timeProgram(program, folder, classCases, classPaths, "8", rounds, classRight, ok);

    // Generated cases judged by the reference: max_table's solution.
    const std::string maxDir = exercise + "/../max_table";
    const std::string generated = folder + "/generated.toml";
    writeFile(folder + "/solution.asm", readFile(maxDir + "/solution.asm"));
    writeFile(generated, "[exercise]\nname = \"Maximum of a table (benchmark)\"\nreference = \"solution.asm\"\nmax_steps = 1000\n"
                         "[[generate]]\nname = \"random table\"\ncount = " + std::to_string(kGeneratedCases) +
                         "\nseed = 7\nregisters = { R1 = [100, 200] }\n"
                         "memory = { \"R1\" = { count = [1, 50], values = [0, 255], length_in = \"R2\" } }\n"
                         "inputs = { 3 = { count = 1, values = [0, 255] } }\ncompare = [\"registers.R3\", \"writes\", \"reads\"]\n");
    const std::vector<std::string> maxSources = {
        readFile(maxDir + "/solution.asm"),
        readFile(maxDir + "/wrong_reads_twice.asm"),
        readFile(maxDir + "/wrong_cleared_machine.asm"),
        broken,
    };
    const std::vector<std::string> generatedPaths = writeSubmissions(folder, "gen", kGeneratedSubmissions, maxSources);
    const int generatedRight = (kGeneratedSubmissions + 3) / 4;
    double prepare = 1e9;
    zorvi::corrector::Exercise ready;
    for (int r = 0; r < rounds; ++r) {
        ready = readExercise(generated);
        const std::string reference = readFile(folder + "/solution.asm");
        const double start = now();
        const zorvi::corrector::CasesError e = zorvi::corrector::prepareExercise(ready, reference, false, std::nullopt);
        prepare = std::min(prepare, now() - start);
        if (!e.message.empty()) die(e.message);
    }
    if (ready.cases.size() != kGeneratedCases) die("the exercise did not draw " + std::to_string(kGeneratedCases) + " cases");
    const double generatedCore = timeCore(ready, generatedPaths, rounds, generatedRight);
    const double generated8 = timeProgram(program, folder, generated, generatedPaths, "8", rounds, generatedRight, ok);

    std::printf("%d submissions x %d cases (a quarter of them running every case to the limit of 5000 steps),\n"
                "best of %d rounds:\n",
                kSubmissions, kCases, rounds);
    std::printf("  grading core, in process, 1 thread  %8.3f s\n", core);
    std::printf("  zorviCorrector -j 1                 %8.3f s\n", j1);
    std::printf("  zorviCorrector -j 4                 %8.3f s\n", j4);
    std::printf("target: under %.0f s with -j 1: %s\n", kTargetSeconds, j1 < kTargetSeconds ? "met" : "NOT MET");
    std::printf("\n%d submissions x %d cases, the same mix:\n", kClassSubmissions, kClassCases);
    std::printf("  grading core, in process, 1 thread  %8.3f s\n", classCore);
    std::printf("  zorviCorrector -j 8                 %8.3f s\n", class8);
    std::printf("target: under %.1f s with -j 8: %s\n", kClassTargetSeconds, class8 < kClassTargetSeconds ? "met" : "NOT MET");
    std::printf("\n%d submissions x %d generated cases of max_table, judged by the reference:\n", kGeneratedSubmissions,
                kGeneratedCases);
    std::printf("  drawing the cases and running the reference once on each  %8.4f s\n", prepare);
    std::printf("  grading core, in process, 1 thread  %8.3f s\n", generatedCore);
    std::printf("  zorviCorrector -j 8 (preparation included)  %8.3f s\n", generated8);
    std::printf("target: under %.0f s with -j 8: %s\n", kGeneratedTargetSeconds,
                generated8 < kGeneratedTargetSeconds ? "met" : "NOT MET");

    for (const std::vector<std::string>* list : {&paths, &classPaths, &generatedPaths})
        for (const std::string& p : *list) ::unlink(p.c_str());
    for (const char* f : {"/cases.toml", "/class.toml", "/generated.toml", "/solution.asm", "/out.csv", "/out.xml", "/console.txt"})
        ::unlink((folder + f).c_str());
    ::rmdir(folder.c_str());
    return ok ? 0 : 1;
}

// zorviCorrector: grades submissions of a ZORVI exercise against a cases
// file. The host around the grading core: it reads the command line and the
// files, spreads the submissions over threads, prints the console report,
// writes the report files and sets the exit status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cases.h"
#include "grading.h"
#include "package.h"
#include "platforms/host.h"
#include "platforms/platforms.h"
#include "report.h"
#include "standard_descriptors.h"
#include "zorvi/exit_status.h"

namespace {

using namespace zorvi::corrector;

// Doubles as parseArguments' "go on" value, so a caller has to look at `done` as well before it
// grades anything.
constexpr int kAllPassed = zorvi::exit_status::kOk;
// The weakest of the two bad outcomes: main sets it from the results first, and a report that
// cannot be written then replaces it with kFailure.
constexpr int kSomeFailed = 1;
constexpr int kFailure = zorvi::exit_status::kFailure;

// No exercise's source comes near this; a bigger file is not read at all.
constexpr std::size_t kMaxSubmissionBytes = 1u << 20;
// Upper bound for -j. It is checked while the value is still a long, and gradeAll cuts the number
// further to the number of submissions.
constexpr int kMaxJobs = 256;

constexpr char kUsage[] =
    "Usage: zorviCorrector CASES.toml SUBMISSION... [--junit FILE] [--results FILE] [--csv FILE] [-j N] [--seed N]\n"
    "       zorviCorrector [CASES.toml] --gradescope|--prairielearn [options]\n"
    "       zorviCorrector package gradescope EXERCISE_DIR -o autograder.zip\n";

constexpr char kHelp[] =
    "Usage: zorviCorrector CASES.toml SUBMISSION... [options]\n"
    "Grades submissions of a ZORVI exercise: each one is assembled in memory (a .bin\n"
    "file is taken as a memory image) and run on every case of the cases file.\n"
    "\n"
    "Options:\n"
    "  --junit FILE    also write the results as JUnit XML\n"
    "  --results FILE  also write Gradescope's results.json (for one submission)\n"
    "  --csv FILE      also write the results as CSV, one row per submission\n"
    "  --results-dir DIR  also write Gradescope's results.json for each submission,\n"
    "                  as DIR/NAME.json after the submission's file name\n"
    "  -j N            grade N submissions at a time (1 to 256, default 1)\n"
    "  --seed N        draw generated cases and random starts from N instead of\n"
    "                  the seeds of the cases file\n"
    "  -h, --help      print this text and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Platforms (see man zorviCorrector and docs/grading.md):\n"
    "  --gradescope    grade the one .asm or .bin in /autograder/submission, write\n"
    "                  /autograder/results/results.json (cases file by default:\n"
    "                  /autograder/source/cases.toml)\n"
    "  --gradescope-root DIR  the same with DIR for /autograder\n"
    "  --prairielearn [DIR]  the same in DIR/student, DIR/results/results.json and\n"
    "                  DIR/tests/cases.toml (DIR: /grade)\n"
    "  --github        GitHub Classroom: result=<base64 JSON> appended to\n"
    "                  $GITHUB_OUTPUT (or printed); status 0 only when all passed\n"
    "  --coderunner    Moodle CodeRunner: one JSON object on the standard output\n"
    "  --vpl           Moodle VPL: comments and a grade out of $VPL_GRADEMAX (10)\n"
    "  package gradescope EXERCISE_DIR -o autograder.zip [--corrector FILE]\n"
    "                  the autograder zip for Gradescope\n"
    "\n"
    "Exit status: 0 every submission passed every case; 1 a submission failed a\n"
    "case, did not assemble or could not be read; 255 a usage error, a bad cases\n"
    "file (with its line and column) or a report that cannot be written.\n"
    "\n"
    "Manual: man zorviCorrector\n";

// Filled by parseArguments and only read afterwards. An empty report path means that report was
// not asked for, and a missing seed leaves the seeds of the cases file in force.
struct Options {
    std::string cases;
    std::vector<std::string> submissions;
    std::string junit, results, csv;
    int jobs = 1;
    std::optional<std::uint64_t> seed;
    platforms::PlatformOptions platform;
};

// Returns the exit status, so that callers can report and leave in a single return statement. The
// message and the usage go to standard error, which keeps standard output free for reports.
int usageError(const std::string& message) {
    std::fprintf(stderr, "ERROR %s\n%s", message.c_str(), kUsage);
    return kFailure;
}

// Reads a whole regular file of at most `limit` bytes. On failure `error`
// says why.
// Anything but a regular file (a FIFO, a device, a socket) is refused
// before it is opened, and the open itself never blocks, so that no
// submission can hold up the others.
bool readWhole(const std::string& path, std::size_t limit, std::string& out, std::string& error) {
    // `out` must arrive empty: the loop below appends to it and measures the limit on its whole
    // size. stat follows symbolic links, so a link to a regular file is accepted. After a failure
    // `out` may hold the part read so far.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(before.st_mode)) {
        error = "it is a directory";
        return false;
    }
    if (!S_ISREG(before.st_mode)) {
        error = "it is not a regular file";
        return false;
    }
    // The path may name something else by now than it did at the stat above. O_NONBLOCK keeps the
    // open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Asks the open descriptor rather than the path, so this answer holds for the very file that
    // is read below.
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) error = std::strerror(errno);
    if (ok && !S_ISREG(st.st_mode)) ok = false, error = "it is not a regular file";
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any byte came; nothing is lost by trying again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            error = std::strerror(errno);
        } else if (n == 0) {
            break;
        } else if (out.size() + static_cast<std::size_t>(n) > limit) {
            // The test runs before the append, so `out` never grows past the limit. With a limit
            // of 1048576 a file of exactly that size passes, and one more byte ends here with
            // "larger than 1024 KiB".
            ok = false;
            error = "it is larger than " + std::to_string(limit / 1024) + " KiB";
        } else {
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return ok;
}

// True only when every byte was taken and the close succeeded. fclose writes out what is still
// buffered, so a full disk may show up only there; it stands first in the condition so that the
// file is closed after a short write too.
bool writeWhole(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

// The length test comes first because the subtraction is unsigned: for "a" and ".bin" it would
// wrap around instead of giving -3. An empty text, such as the path of an absent reference, gives
// false.
bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Turns one path into one result whatever happens to it: an unreadable file becomes a result that
// says why, so the other submissions are still graded.
SubmissionResult gradeFile(const Exercise& exercise, const std::string& path) {
    std::string bytes;
    std::string error;
    if (!readWhole(path, kMaxSubmissionBytes, bytes, error))
        return notGraded(exercise, path, {"cannot be read: " + error});
    // gradeFile runs on worker threads, and an exception that leaves a thread's function ends the
    // whole process through std::terminate. Catching it here costs one submission its grade
    // instead.
    try {
        // Only the name decides, and case counts: "a.bin" is a memory image, while "a.BIN" is
        // treated as source text.
        if (endsWith(path, ".bin"))
            return gradeImage(exercise, path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return gradeSource(exercise, path, bytes);
    } catch (const std::exception& e) {
        return notGraded(exercise, path, {std::string("not graded: ") + e.what()});
    }
}

// Grades every submission, `jobs` at a time; the results keep the order of
// the command line whatever order they finish in.
std::vector<SubmissionResult> gradeAll(const Exercise& exercise, const std::vector<std::string>& paths, int jobs) {
    // Sized before the threads start, so the vector never reallocates and each worker writes only
    // to the slots of the indexes it drew. That is why no lock is needed and why the order matches
    // `paths`.
    std::vector<SubmissionResult> results(paths.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // next++ gives each index to exactly one worker, and a fast worker simply draws more of
        // them. A worker stops at its first index past the end.
        for (std::size_t i = next++; i < paths.size(); i = next++) results[i] = gradeFile(exercise, paths[i]);
    };
    // No more threads than submissions: with 8 jobs and 3 paths this is 3, of which two go into
    // the pool and the third is the calling thread. With one job no thread is created.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(jobs), paths.size());
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    // The workers hold references to `results` and `next`, so all must have ended before this
    // function returns.
    for (std::thread& t : pool) t.join();
    return results;
}

// The file a path names, whether it exists or not: its device and inode
// when it exists, else the real path of its folder and its last name.
std::string fileIdentity(const std::string& path) {
    struct stat st {};
    // Device and inode see through symbolic links, hard links and different spellings of a path.
    // The "@" sets this form apart from a real path, which starts with "/".
    if (::stat(path.c_str(), &st) == 0) return "@" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    const std::size_t slash = path.rfind('/');
    // "out.xml" gives ".", "/out.xml" gives "/" and "a/out.xml" gives "a". The root needs its own
    // case because the part before its slash is empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    // The folder does not resolve, for instance because it does not exist. The path as written is
    // then the best identity left, so two spellings of it count as different.
    if (!real) return path;
    std::string identity = std::string(real) + "/" + last;
    // Given a null buffer, realpath allocates its answer with malloc, and the caller has to free
    // it.
    std::free(real);
    return identity;
}

// True when `a` and `b` name one file (or would, once written).
bool sameFile(const std::string& a, const std::string& b) { return fileIdentity(a) == fileIdentity(b); }

// The reference's path: as the cases file writes it when absolute, else
// beside the cases file.
std::string referencePath(const std::string& casesPath, const std::string& reference) {
    if (!reference.empty() && reference[0] == '/') return reference;
    const std::size_t slash = casesPath.rfind('/');
    // "hw1/cases.toml" with "ref.asm" gives "hw1/ref.asm"; the + 1 keeps the slash. A cases file
    // without a folder leaves the reference relative to the working directory.
    return slash == std::string::npos ? reference : casesPath.substr(0, slash + 1) + reference;
}

// Every report file asked for ("" for those that are not).
std::vector<std::string> reportFiles(const Options& options) {
    // parseArguments and main both take their list from here, so the checks against the
    // submissions, the cases file and the reference cover the same reports. Empty entries stay in,
    // and both callers skip them.
    std::vector<std::string> reports = platforms::reportPaths(options.platform, options.submissions);
    reports.insert(reports.begin(), {options.junit, options.results, options.csv});
    return reports;
}

// Sorts the words into options and positional ones, lets the platform complete them, then checks
// the whole. It returns kAllPassed to go on and a failure status after a usage error; --help and
// --version also return kAllPassed but set `done`, so the caller must test both.
int parseArguments(int argc, char** argv, Options& options, bool& done) {
    done = false;
    std::vector<std::string> positional;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" and an empty word count as file names, and so does everything after "--",
        // which is how a submission whose name starts with a dash can be given.
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            done = true;
            return kAllPassed;
        } else if (arg == "--version") {
            std::printf("zorviCorrector %s\n", ZORVI_VERSION);
            done = true;
            return kAllPassed;
        } else if (arg == "--junit" || arg == "--results" || arg == "--csv" || arg == "-j" || arg == "--seed") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            // The next word is taken whatever it looks like, even with a leading dash, and the
            // increment keeps the loop from reading it again as an option.
            const std::string value = argv[++i];
            if (arg == "--seed") {
                char* end = nullptr;
                errno = 0;
                // strtoull reports overflow only through errno, hence the reset before it, and
                // stops silently at the first odd character, hence the test of `end` for input
                // like "12x". It would also turn "-1" into 18446744073709551615, so a leading
                // minus is refused by itself.
                const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
                if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0)
                    return usageError("--seed needs a number from 0 to 18446744073709551615, not \"" + value + "\"");
                options.seed = n;
            } else if (arg == "-j") {
                char* end = nullptr;
                errno = 0;
                const long n = std::strtol(value.c_str(), &end, 10);
                // The range is tested on the long, before the cast, so a value too big for an int
                // cannot slip in as a small one.
                if (value.empty() || *end != '\0' || errno != 0 || n < 1 || n > kMaxJobs)
                    return usageError("-j needs a number from 1 to " + std::to_string(kMaxJobs) + ", not \"" + value + "\"");
                options.jobs = static_cast<int>(n);
            } else {
                if (value.empty()) return usageError(arg + " needs a file name, not an empty one");
                (arg == "--junit" ? options.junit : arg == "--results" ? options.results : options.csv) = value;
            }
        } else if (std::string message; const int taken = platforms::parseOption(argc, argv, i, options.platform, message)) {
            // A negative answer is a usage error explained in `message`, a positive one means the
            // platform knew the option, and 0 falls through to the unknown option below.
            if (taken < 0) return usageError(message);
        } else {
            return usageError("unknown option " + arg);
        }
    }
    // Comes before the checks for missing words, because a platform mode may be started without a
    // cases file or a submission, as the usage text shows.
    if (std::string message; !platforms::completeArguments(options.platform, positional, message))
        return usageError(message);
    if (positional.empty()) return usageError("no cases file and no submission");
    // Order decides the roles: the first positional word is the cases file and the rest are
    // submissions.
    options.cases = positional.front();
    options.submissions.assign(positional.begin() + 1, positional.end());
    if (options.submissions.empty()) return usageError("no submission to grade");
    // main hands only the first result to this report, so exactly one submission has to be given.
    if (!options.results.empty() && options.submissions.size() != 1)
        return usageError("--results writes the results of one submission, and " +
                          std::to_string(options.submissions.size()) + " were given");
    // Opening a report for writing empties the file, so each one is compared with every input and
    // with the reports before it. The reference cannot be checked yet: its path is known only once
    // main has read the cases file.
    std::vector<std::string> inputs = options.submissions;
    inputs.push_back(options.cases);
    std::vector<std::string> outputs;
    for (const std::string& out : reportFiles(options))
        if (!out.empty()) {
            for (const std::string& in : inputs)
                if (sameFile(out, in)) return usageError("the report " + out + " would overwrite the input " + in);
            for (const std::string& other : outputs)
                if (sameFile(out, other)) return usageError("two reports go to " + out);
            outputs.push_back(out);
        }
    return kAllPassed;
}

}  // namespace

int main(int argc, char** argv) {
    // Stands before anything that opens a file: open() gives out the lowest free number, so with
    // descriptor 1 closed at the start a report file could get that number and receive the printed
    // text.
    zorvi::ensureStandardDescriptors();
    // Recognized only as the first word. The program's name and "package" itself are dropped, so
    // runPackage sees the kind as its first argument.
    if (argc > 1 && std::strcmp(argv[1], "package") == 0) return runPackage(argc - 2, argv + 2);
    // A closed standard output (| head) is an error of its own below, and
    // never keeps the report files from being written.
    std::signal(SIGPIPE, SIG_IGN);
    Options options;
    bool done = false;
    if (const int status = parseArguments(argc, argv, options, done); status != kAllPassed || done) return status;

    std::string text;
    std::string error;
    if (!readWhole(options.cases, 64u << 20, text, error)) {
        std::fprintf(stderr, "ERROR cannot read the cases file %s: %s\n", options.cases.c_str(), error.c_str());
        return kFailure;
    }
    const ReadCasesResult cases = readCases(text, options.cases);
    if (!cases.ok) {
        std::fprintf(stderr, "%s\n", terminalSafe(formatCasesError(options.cases, cases.error)).c_str());
        return kFailure;
    }
    Exercise exercise = cases.exercise;

    // The reference is read and run on its cases before any submission is
    // graded: a fault there is the cases file's.
    std::optional<std::string> referenceText;
    // The empty case is kept apart because referencePath would answer it with the folder of the
    // cases file: "hw1/cases.toml" and "" give "hw1/".
    const std::string reference = exercise.reference.empty() ? "" : referencePath(options.cases, exercise.reference);
    if (!reference.empty()) {
        // Completes the overwrite check of parseArguments, before the grading and before any
        // report is opened.
        for (const std::string& out : reportFiles(options))
            if (!out.empty() && sameFile(out, reference))
                return usageError("the report " + out + " would overwrite the reference " + reference);
        std::string bytes;
        if (!readWhole(reference, kMaxSubmissionBytes, bytes, error)) {
            std::fprintf(stderr, "ERROR cannot read the reference %s: %s\n", reference.c_str(), error.c_str());
            return kFailure;
        }
        referenceText = std::move(bytes);
    }
    // An empty message means success. Without a reference, `referenceText` stays unset and the
    // ".bin" test is false.
    if (const CasesError prepared = prepareExercise(exercise, referenceText, endsWith(reference, ".bin"), options.seed);
        !prepared.message.empty()) {
        std::fprintf(stderr, "%s\n", terminalSafe(formatCasesError(options.cases, prepared)).c_str());
        return kFailure;
    }

    // A platform's submission folder that holds no one submission is graded 0 with why.
    const std::vector<SubmissionResult> results =
        options.platform.submissionProblem.empty()
            ? gradeAll(exercise, options.submissions, options.jobs)
            : std::vector<SubmissionResult>{notGraded(exercise, options.platform.submissionName,
                                                      options.platform.submissionProblem)};

    // Settled from the grades first; the steps below can only replace it with kFailure, so a lost
    // report outranks a failed case.
    int status = kAllPassed;
    for (const SubmissionResult& r : results)
        if (!r.passedAll()) status = kSomeFailed;

    // A report that cannot be written is noted and the next ones are still tried. An empty path is
    // a report nobody asked for and changes nothing.
    auto report = [&](const std::string& path, const std::string& content) {
        if (path.empty() || writeWhole(path, content)) return;
        std::fprintf(stderr, "ERROR cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        status = kFailure;
    };
    // The texts are built side by side (a class's JUnit file runs to
    // megabytes); the files are written before the console report, so that
    // they are written whatever happens to standard output.
    std::string junit, csv, console;
    {
        // The threads share `exercise` and `results` for reading, and each fills a string of its
        // own. Both are joined before the strings are used and before the block ends.
        std::thread junitThread([&] { if (!options.junit.empty()) junit = junitReport(exercise, results); });
        std::thread csvThread([&] { if (!options.csv.empty()) csv = csvReport(exercise, results); });
        console = consoleReport(exercise, results);
        junitThread.join();
        csvThread.join();
    }
    report(options.junit, junit);
    // front() is always there: parseArguments refuses an empty list of submissions, and a
    // platform's submission problem still yields one result. The condition avoids building the
    // text when no file was named.
    report(options.results, options.results.empty() ? "" : platforms::gradescopeResults(exercise, results.front(),
                                                                 std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                                                               options.platform.started)
                                                                     .count()));
    report(options.csv, csv);
    if (!platforms::writeReports(options.platform, exercise, results)) status = kFailure;

    // The console report last: the files are written whatever happens to it.
    if (!platforms::ownsStandardOutput(options.platform)) std::fwrite(console.data(), 1, console.size(), stdout);

    // stdio buffers, so a failed write may surface only at this flush, while ferror remembers a
    // failure of an earlier one. With SIGPIPE ignored, a closed pipe arrives here as an ordinary
    // write error.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "ERROR cannot write the standard output\n");
        status = kFailure;
    }
    return status;
}

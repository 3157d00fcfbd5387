/*
 * Turns command-line words into a PlatformOptions, finds the one submission in a platform's
 * folder, and writes the reports once grading is done. The order is parseOption for each word,
 * then completeArguments when all options are known, then reportPaths and, with the results,
 * writeReports. The options object carries the state between these steps, including the clock
 * start and a submission problem that is not a usage error. The file helpers return false and
 * leave the reason in errno, which writeReports prints, so they save it around their cleanup
 * calls.
 */
#include "host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platforms.h"

namespace zorvi::corrector::platforms {

namespace {

// Follows links, so a link to a directory counts; a path that is missing or cannot be examined
// gives false.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Five characters are the least that leave a name before the extension: "a.asm" passes, ".asm"
// does not. Case is ignored, so "P1.ASM" is taken too. The lambda takes an unsigned char because
// tolower is undefined for negative values.
bool hasSubmissionExtension(const std::string& name) {
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".asm" || ext == ".bin";
}

// The one submission in `dir`: every .asm or .bin file in it (not in its
// folders, and not hidden ones) is a candidate; `problem` says why there
// is not exactly one regular file, and no link, among them.
std::string findSubmission(const std::string& dir, std::vector<std::string>& problem) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        problem = {"cannot read the submission folder " + dir + ": " + std::strerror(errno)};
        return dir;
    }
    std::vector<std::string> names;
    // Kept apart from the good names so that one link or folder beside a proper file is still a
    // problem: a.asm with a link b.bin ends in the message about b.bin. A candidate that lstat
    // cannot examine lands here as well.
    std::vector<std::string> irregular;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || !hasSubmissionExtension(name)) continue;
        // Only its type, without opening it: a FIFO would block the open. A
        // link is refused too: it could lead to the reference beside the
        // cases file, and have it graded as the student's.
        struct stat st {};
        if (::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
        else irregular.push_back(name);
    }
    ::closedir(d);
    // readdir gives no fixed order; sorting makes the message and the returned name the same on
    // every run.
    std::sort(names.begin(), names.end());
    if (names.size() == 1 && irregular.empty()) return dir + "/" + names.front();
    std::sort(irregular.begin(), irregular.end());
    if (!irregular.empty()) {
        problem = {irregular.front() + " is not a regular file: submit one .asm or .bin file"};
    } else if (names.empty()) {
        problem = {"no .asm or .bin file was submitted: submit one"};
    } else {
        std::string list;
        // Lists at most ten names: twelve files give ten and ", ...", while the message still
        // counts 12.
        for (std::size_t i = 0; i < names.size() && i < 10; ++i) list += (i ? ", " : "") + names[i];
        if (names.size() > 10) list += ", ...";
        problem = {std::to_string(names.size()) + " files were submitted (" + list + "): submit one .asm or .bin file"};
    }
    // A path is returned even with a problem, so the result has a name to be reported under: the
    // first candidate in order, or "submission" when there is no regular one.
    return dir + "/" + (names.empty() ? std::string("submission") : names.front());
}

// write may take only part of the text, so the loop goes on from what is done and retries after a
// signal. A return of 0 counts as failure, or the loop might never end. Empty text succeeds
// without a write.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `text` to `path` through a new file beside it, renamed into place,
// so that a platform never reads half a report (and a link left where the
// file goes is replaced, not followed).
bool writeReplacing(const std::string& path, const std::string& text) {
    // The temporary sits in the target's folder because rename replaces a file in one step only
    // within a file system. The process id keeps two running programs apart, and a leftover under
    // the same name is removed first, since O_EXCL would refuse it.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = writeAll(fd, text);
    // close and unlink may change errno, so the reason of the first step that went wrong is put
    // aside here and restored at the end.
    int saved = errno;
    // close can be the first to report a failed write, so the rename waits for its success too.
    const bool closed = ::close(fd) == 0;
    if (!closed) saved = errno;
    if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    // Written and closed means the rename was what failed, and errno is still its own.
    if (written && closed) saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
}

bool appendLine(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = writeAll(fd, text);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return written;
}

// Makes one level only, so the parent must exist. Anything already at the path counts as success;
// if it is a plain file, opening the report inside it fails next and gives the error.
bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

// The whole text must be a number above 0 and at most 1e6: "20" gives 20, while "20x", "0", "-5"
// and "nan" all give 10, as does an unset or empty variable.
double gradeMaxFromEnvironment() {
    const char* text = std::getenv("VPL_GRADEMAX");
    if (!text || !*text) return 10;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return *end == '\0' && value > 0 && value <= 1e6 ? value : 10;
}

bool writeStandardOutput(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

}  // namespace

// On return i stands on the last word used, so the step of the caller's own loop leads to the next
// one.
int parseOption(int argc, char** argv, int& i, PlatformOptions& options, std::string& error) {
    const std::string arg = argv[i];
    // Its return value is parseOption's own: 1 with the word stored and i advanced, or -1 with the
    // error set.
    auto value = [&](std::string& out) {
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return -1;
        }
        out = argv[++i];
        if (out.empty()) {
            error = arg + " needs a folder, not an empty word";
            return -1;
        }
        return 1;
    };
    if (arg == "--gradescope") return options.gradescope = true, 1;
    if (arg == "--gradescope-root") return options.gradescope = true, value(options.gradescopeRoot);
    // A next word that names no existing directory is left for the caller: "--prairielearn
    // cases.toml" keeps the default root and cases.toml stays unread here.
    if (arg == "--prairielearn") {
        options.prairielearn = true;
        // The folder is optional: the next word is it when it names one.
        if (i + 1 < argc && argv[i + 1][0] != '-' && isDirectory(argv[i + 1])) options.prairielearnRoot = argv[++i];
        return 1;
    }
    // The form with "=" takes its folder without looking at the disk, so it can also name one that
    // starts with '-'.
    if (arg.rfind("--prairielearn=", 0) == 0) {
        options.prairielearn = true;
        options.prairielearnRoot = arg.substr(std::strlen("--prairielearn="));
        if (options.prairielearnRoot.empty()) return error = "--prairielearn= needs a folder", -1;
        return 1;
    }
    if (arg == "--github") return options.github = true, 1;
    if (arg == "--coderunner") return options.coderunner = true, 1;
    if (arg == "--vpl") return options.vpl = true, 1;
    if (arg == "--results-dir") return value(options.resultsDir);
    return 0;
}

// positional holds the cases file first and the submissions after it, and is completed in place. A
// folder without exactly one submission still returns true: the reason goes to submissionProblem,
// and the name is added all the same.
bool completeArguments(PlatformOptions& options, std::vector<std::string>& positional, std::string& error) {
    if (options.gradescope && options.prairielearn) {
        error = "--gradescope and --prairielearn take the submission from different places: give one of them";
        return false;
    }
    if (options.gradescope || options.prairielearn) {
        const char* option = options.gradescope ? "--gradescope" : "--prairielearn";
        const std::string root = options.gradescope ? options.gradescopeRoot : options.prairielearnRoot;
        const std::string folder = root + (options.gradescope ? "/submission" : "/student");
        // The cases file may be named, but no submission: three words give "2 more were named".
        if (positional.size() > 1) {
            error = std::string(option) + " grades the submission in " + folder + ", and " +
                    std::to_string(positional.size() - 1) + " more were named";
            return false;
        }
        if (positional.empty()) positional.push_back(root + (options.gradescope ? "/source/cases.toml" : "/tests/cases.toml"));
        // findSubmission sets the problem only when there is one, so an old one must be cleared
        // first.
        options.submissionProblem.clear();
        options.submissionName = findSubmission(folder, options.submissionProblem);
        positional.push_back(options.submissionName);
    }
    // Counted after the platform's submission was added. The test for empty keeps the unsigned
    // subtraction from wrapping around.
    const std::size_t submissions = positional.empty() ? 0 : positional.size() - 1;
    for (const auto& [asked, option] : {std::pair{options.github, "--github"}, std::pair{options.coderunner, "--coderunner"},
                                        std::pair{options.vpl, "--vpl"}})
        if (asked && submissions > 1) {
            error = std::string(option) + " reports on one submission, and " + std::to_string(submissions) + " were given";
            return false;
        }
    if (options.coderunner && options.vpl) {
        error = "--coderunner and --vpl both write to the standard output: give one of them";
        return false;
    }
    return true;
}

// Keeps the extension, so "work/p1.asm" gives DIR/p1.asm.json and does not meet p1.bin.
// Submissions of the same name in different folders do share a file.
std::string resultsFileFor(const std::string& dir, const std::string& submission) {
    const std::size_t slash = submission.rfind('/');
    return dir + "/" + (slash == std::string::npos ? submission : submission.substr(slash + 1)) + ".json";
}

// Duplicates are kept, since they show that two reports share a file. The paths must be built as
// writeReports builds them.
std::vector<std::string> reportPaths(const PlatformOptions& options, const std::vector<std::string>& submissions) {
    std::vector<std::string> paths;
    if (options.gradescope) paths.push_back(options.gradescopeRoot + "/results/results.json");
    if (options.prairielearn) paths.push_back(options.prairielearnRoot + "/results/results.json");
    if (!options.resultsDir.empty())
        for (const std::string& s : submissions) paths.push_back(resultsFileFor(options.resultsDir, s));
    return paths;
}

bool ownsStandardOutput(const PlatformOptions& options) { return options.coderunner || options.vpl; }

bool writeReports(const PlatformOptions& options, const Exercise& exercise, const std::vector<SubmissionResult>& results) {
    // Counts from the construction of the options, where started gets its value.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - options.started).count();
    bool ok = true;
    // A failure is printed and remembered, but the other reports are still written.
    auto file = [&](const std::string& folder, const std::string& path, const std::string& text) {
        if (makeFolder(folder) && writeReplacing(path, text)) return;
        std::fprintf(stderr, "ERROR cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        ok = false;
    };
    // These reports describe the first result only; completeArguments has refused several
    // submissions for them. Without results none is written, and that is no failure.
    if (!results.empty()) {
        const SubmissionResult& one = results.front();
        if (options.gradescope)
            file(options.gradescopeRoot + "/results", options.gradescopeRoot + "/results/results.json",
                 gradescopeResults(exercise, one, seconds));
        if (options.prairielearn)
            file(options.prairielearnRoot + "/results", options.prairielearnRoot + "/results/results.json",
                 prairielearnResults(exercise, one));
        if (options.github) {
            const std::string line = githubOutputLine(githubClassroomResult(exercise, one));
            const char* output = std::getenv("GITHUB_OUTPUT");
            if (output && *output ? !appendLine(output, line) : !writeStandardOutput(line)) {
                std::fprintf(stderr, "ERROR cannot write %s: %s\n", output && *output ? output : "the standard output",
                             std::strerror(errno));
                ok = false;
            }
        }
        if (options.coderunner && !writeStandardOutput(coderunnerResult(exercise, one))) ok = false;
        if (options.vpl && !writeStandardOutput(vplResult(exercise, one, gradeMaxFromEnvironment()))) ok = false;
    }
    // Here each submission gets its own file, all with the same seconds, the time of the whole
    // run.
    if (!options.resultsDir.empty())
        for (const SubmissionResult& r : results)
            file(options.resultsDir, resultsFileFor(options.resultsDir, r.name), gradescopeResults(exercise, r, seconds));
    return ok;
}

}  // namespace zorvi::corrector::platforms

// zorviCorrector package gradescope: the autograder zip that Gradescope
// builds its image from. Gradescope unpacks it into /autograder/source,
// runs setup.sh once, and runs run_autograder (copied to
// /autograder/run_autograder) for every submission.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cases.h"
#include "grading.h"
#include "package.h"
#include "zorvi/exit_status.h"

// POSIX leaves this declaration to the program. runZip passes it on, so that zip runs with the
// same environment as this process.
extern char** environ;

namespace zorvi::corrector {

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] = "Usage: zorviCorrector package gradescope EXERCISE_DIR -o autograder.zip [--corrector FILE]\n";

// Sets the modes again on Gradescope's side, whatever unpacking the zip made of them.
constexpr char kSetup[] =
    "#!/bin/sh\n"
    "# Gradescope runs this once, when it builds the autograder's image.\n"
    "# zorviCorrector is statically linked: there is nothing to install.\n"
    "chmod 755 /autograder/source/zorviCorrector /autograder/source/run_autograder\n";

// The root is the folder the script stands in (Gradescope copies it to
// /autograder) or the one above (as it lies in the zip, in source/).
constexpr char kRunAutograder[] =
    "#!/bin/sh\n"
    "# Gradescope runs this for every submission: zorviCorrector grades the one\n"
    "# .asm or .bin file in submission/ and writes results/results.json.\n"
    "here=$(cd \"$(dirname \"$0\")\" && pwd)\n"
    "if [ -f \"$here/source/cases.toml\" ]; then root=$here; else root=$(dirname \"$here\"); fi\n"
    "mkdir -p \"$root/results\"\n"
    "\"$root/source/zorviCorrector\" \"$root/source/cases.toml\" --gradescope --gradescope-root \"$root\"\n"
    "exit 0\n";

// Applies to whatever readFile reads here: the cases file, the reference, the corrector and the
// finished zip.
constexpr std::uintmax_t kMaxFile = 64u << 20;

int fail(const std::string& message) {
    std::fprintf(stderr, "ERROR %s\n", message.c_str());
    return exit_status::kFailure;
}

bool readFile(const fs::path& path, std::string& out, std::string& error) {
    std::error_code ec;
    // Follows symbolic links, which is what lets the default corrector, the link /proc/self/exe,
    // pass as a regular file.
    if (!fs::is_regular_file(path, ec)) {
        error = fs::exists(path, ec) ? "it is not a regular file" : "No such file or directory";
        return false;
    }
    if (fs::file_size(path, ec) > kMaxFile) {
        error = "it is larger than 64 MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Looks at `in` and not at `bytes`: inserting an empty file sets the failure flag of `bytes`,
    // although nothing went wrong. A file that could not be opened leaves `in` failed without end
    // of file and is reported here.
    if (!in.good() && !in.eof()) {
        error = std::strerror(errno);
        return false;
    }
    out = bytes.str();
    return true;
}

// Closing first pushes out the buffered bytes, so the good() at the end covers them too. A failed
// open also ends there, because the stream stays in its failed state.
bool writeFile(const fs::path& path, const std::string& bytes, fs::perms mode) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    std::error_code ec;
    fs::permissions(path, mode, ec);
    return out.good() && !ec;
}

// True when `elf` is an ELF program with neither an interpreter nor a
// dynamic section: what `file` calls "statically linked".
bool staticallyLinked(const std::string& elf) {
    // Reads a little-endian number of `size` bytes, so the bytes 02 01 give 0x0102. Past the end
    // it gives 0 instead of touching memory outside the string.
    auto read = [&](std::size_t at, std::size_t size) -> std::uint64_t {
        std::uint64_t v = 0;
        if (at + size > elf.size()) return 0;
        for (std::size_t i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(elf[at + i])) << (8 * i);
        return v;
    };
    // 64 bytes is the size of the 64-bit ELF header. The two bytes tested last ask for a 64-bit,
    // little-endian file, the only layout the offsets below fit; any other program counts as not
    // static.
    if (elf.size() < 64 || elf.compare(0, 4, "\x7f" "ELF") != 0 || elf[4] != 2 || elf[5] != 1) return false;
    const std::uint64_t phoff = read(32, 8), phentsize = read(54, 2), phnum = read(56, 2);
    // The type read below takes the first 4 bytes of an entry. With phoff inside the file, and
    // entry size and count of 16 bits each, the position computed in the loop cannot overflow.
    if (phentsize < 4 || phoff > elf.size()) return false;
    for (std::uint64_t i = 0; i < phnum; ++i) {
        const std::uint64_t at = phoff + i * phentsize;
        if (at + 4 > elf.size()) return false;
        const std::uint64_t type = read(static_cast<std::size_t>(at), 4);
        // One such entry settles it. A static position-independent program has a dynamic section
        // as well, so it counts as not static here.
        if (type == 2 /* PT_DYNAMIC */ || type == 3 /* PT_INTERP */) return false;
    }
    return true;
}

// Runs `zip` in `folder` over `files`; "" when it made the archive.
std::string runZip(const fs::path& folder, const std::string& archive, const std::vector<std::string>& files) {
    // -q silences zip and -X leaves out extra file attributes such as owner numbers.
    std::vector<std::string> words = {"zip", "-q", "-X", archive};
    words.insert(words.end(), files.begin(), files.end());
    // These pointers lead into the strings of `words`, which therefore must not change until the
    // spawn is done. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child changes folder, so the names in the archive are relative to `folder` while
    // this process keeps its own working directory.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "zip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the message is made from that value and not
    // from errno.
    if (spawned != 0)
        return "cannot run zip (" + std::string(std::strerror(spawned)) + "): install it (Debian's package zip)";
    int status = 0;
    // Waits again after a signal; any other failure means the outcome of zip cannot be known.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return std::string("waiting for zip: ") + std::strerror(errno);
    // A zip ended by a signal has no exit status, so that case is tested first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "zip failed";
    return "";
}

// A file that does not exist yet is the same as no other, so a new output passes the overwrite
// checks.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// A folder of its own under the temporary folder, removed on destruction.
struct Staging {
    fs::path path;
    Staging() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec || !fs::is_directory(base, ec)) base = "/tmp";
        std::string pattern = (base / "zorvi-package-XXXXXX").string();
        // mkdtemp replaces the X's inside `pattern` itself and creates the folder. On failure
        // `path` stays empty, which packageGradescope tests and the destructor respects.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Staging() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

bool readPackageInput(const std::filesystem::path& path, std::string& out, std::string& error) {
    return readFile(path, out, error);
}

bool samePackageFile(const std::filesystem::path& a, const std::filesystem::path& b) { return sameFile(a, b); }

// Checks everything before it writes: the cases file, the reference, a trial preparation of the
// exercise and the overwrite rules. Only then does it lay the files out in a staging folder, have
// them zipped and copy the archive to the output.
int packageGradescope(int argc, char** args) {
    // On Linux this link leads to the running program, so without --corrector the package carries
    // this very zorviCorrector.
    std::string folder, output, corrector = "/proc/self/exe";
    if (const std::string usage = parsePackageArguments(argc, args, {{"-o", &output}, {"--corrector", &corrector}}, folder);
        !usage.empty())
        return fail(usage + "\n" + kUsage);
    if (output.empty()) return fail(std::string("-o names the zip to write\n") + kUsage);

    const fs::path exerciseDir = folder;
    const fs::path casesPath = exerciseDir / "cases.toml";
    std::string cases, error;
    if (!readFile(casesPath, cases, error)) return fail("cannot read " + casesPath.string() + ": " + error);
    ReadCasesResult read = readCases(cases, casesPath.string());
    // fail() prints "ERROR " itself, so the same prefix is cut from the formatted text to keep it
    // from appearing twice.
    if (!read.ok) return fail(formatCasesError(casesPath.string(), read.error).substr(std::strlen("ERROR ")));

    // The reference goes into the zip at the same place beside the cases
    // file, so it must lie inside the exercise folder.
    std::vector<std::pair<std::string, std::string>> files = {{"cases.toml", cases}};
    std::optional<std::string> reference;
    if (!read.exercise.reference.empty()) {
        // Normalizing brings any climb to the front, so testing the first part is enough:
        // "sol/../ref.asm" becomes "ref.asm" and is fine, "sol/../../ref.asm" becomes "../ref.asm"
        // and is refused.
        const fs::path relative = fs::path(read.exercise.reference).lexically_normal();
        if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
            return fail("the reference " + read.exercise.reference + " lies outside " + folder +
                        ": the package takes its files from the exercise folder");
        std::string text;
        if (!readFile(exerciseDir / relative, text, error))
            return fail("cannot read the reference " + (exerciseDir / relative).string() + ": " + error);
        // Has to stay the last entry until the overwrite check below, which finds the reference
        // through files.back().
        files.push_back({relative.string(), text});
        reference = text;
    }
    const bool referenceIsImage = read.exercise.reference.size() > 4 &&
                                  read.exercise.reference.compare(read.exercise.reference.size() - 4, 4, ".bin") == 0;
    // Prepares the exercise as a grading run does, so that a faulty one is refused here and not
    // once students submit.
    if (const CasesError e = prepareExercise(read.exercise, reference, referenceIsImage, std::nullopt); !e.message.empty())
        return fail(formatCasesError(casesPath.string(), e).substr(std::strlen("ERROR ")));

    for (const fs::path& input : {casesPath, fs::path(corrector)})
        if (sameFile(output, input)) return fail("the zip " + output + " would overwrite the input " + input.string());
    if (reference && sameFile(output, exerciseDir / files.back().first))
        return fail("the zip " + output + " would overwrite the input " + (exerciseDir / files.back().first).string());

    std::string program;
    if (!readFile(corrector, program, error)) return fail("cannot read the corrector " + corrector + ": " + error);
    // A dynamic program only earns a warning, since the image may happen to have its libraries;
    // the last line printed names the kind again.
    const bool isStatic = staticallyLinked(program);
    if (!isStatic)
        std::fprintf(stderr,
                     "warning: %s is not statically linked, and Gradescope's image may lack the libraries it needs: "
                     "build the static one (make static) and give it with --corrector\n",
                     corrector == "/proc/self/exe" ? "this zorviCorrector" : corrector.c_str());


    // Its destructor removes the folder on every return below, failures included.
    Staging staging;
    if (staging.path.empty()) return fail(std::string("cannot make a temporary folder: ") + std::strerror(errno));
    files.push_back({"setup.sh", kSetup});
    files.push_back({"run_autograder", kRunAutograder});
    files.push_back({"zorviCorrector", program});
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        const fs::path path = staging.path / name;
        std::error_code ec;
        // A reference such as "sol/ref.asm" needs its folder first. The error is not looked at
        // here because the write that follows then fails and reports it.
        fs::create_directories(path.parent_path(), ec);
        const bool executable = name == "setup.sh" || name == "run_autograder" || name == "zorviCorrector";
        if (!writeFile(path, bytes, executable ? fs::perms(0755) : fs::perms(0644)))
            return fail("cannot write " + path.string());
        names.push_back(name);
    }
    if (const std::string zipError = runZip(staging.path, "autograder.zip", names); !zipError.empty()) return fail(zipError);
    // The archive is made in the staging folder and copied from there. Pointed at an existing
    // archive, zip would add to it and keep its old entries, and a zip that fails leaves the old
    // output untouched.
    std::string zip;
    if (!readFile(staging.path / "autograder.zip", zip, error)) return fail("cannot read the zip made: " + error);
    std::FILE* out = std::fopen(output.c_str(), "wb");
    const bool written = out && std::fwrite(zip.data(), 1, zip.size(), out) == zip.size();
    // fclose is reached only with an open file, and before `written` is tested, so a short write
    // still closes it.
    if (!out || std::fclose(out) != 0 || !written)
        return fail("cannot write " + output + ": " + std::strerror(errno));

    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    std::printf("%s: %s (zorviCorrector %s)\n", output.c_str(), list.c_str(),
                isStatic ? "statically linked" : "dynamically linked");
    return exit_status::kOk;
}

}  // namespace zorvi::corrector

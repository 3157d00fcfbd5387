// Helpers for end-to-end tests: run a real program in a working directory,
// capture what it prints, and look at the files it leaves behind.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Whether this build runs under AddressSanitizer: its programs then reserve
// far more address space than any limit a test sets, and are far larger.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

struct RunResult {
    int status = -1;        // exit status 0..255, or 128 + signal number
    std::string out;        // standard output (at most the requested prefix)
    std::string err;        // standard error
    bool truncated = false; // output reached the prefix limit; the child was killed
};

struct RunOptions {
    std::string cwd;                        // working directory ("" = current)
    std::string input;                      // bytes fed to standard input
    std::size_t maxOutput = 64u << 20;      // stop reading (and kill) after this many bytes
    std::vector<std::string> env;           // extra NAME=VALUE entries
    std::vector<std::string> unsetEnv;      // names removed from the environment
    std::string stdoutPath;                 // when set, standard output goes to this file
};

// Runs `program` with `args` (argv[1..]) and waits for it.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

class TempDir;

// Runs `program` with `args` in `dir` as its working directory (whatever
// `options.cwd` says).
RunResult runIn(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                RunOptions options = {});

// A fresh private directory, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// Every regular file directly in `dir`, by name, with its content.
std::map<std::string, std::string> snapshotDir(const std::string& dir);

// Directory of the test fixtures (set by the build).
std::string fixturePath(const std::string& relative);

// The bytes of a small image or input, by their decimal values.
std::string bytesOf(std::initializer_list<int> values);

// What the tests look for in a program's output.
bool contains(const std::string& text, const std::string& part);
bool endsWith(const std::string& text, const std::string& end);
// How often `part` (not empty) appears in `text`, overlapping ones included.
std::size_t countOf(const std::string& text, const std::string& part);

}  // namespace testsupport

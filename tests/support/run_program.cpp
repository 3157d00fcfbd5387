/*
 * Runs a child program with its three standard streams on pipes, and supplies the file and text
 * helpers that tests use around such a run. runProgram prepares the environment and arguments,
 * forks, then feeds input and collects output in one poll loop until both output pipes end, and
 * only then reaps the child. A run through runIn takes the same path with the working directory
 * set to a TempDir. Failures in the parent's setup throw, while failures in the child show up as
 * exit status 126 or 127.
 */
#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

// Sets the descriptor to -1, which the poll loop reads as "this stream is finished" and which
// makes a second call harmless.
void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Uses lstat, so a symbolic link is unlinked itself and the directory it points to is left alone.
// Errors are ignored, since this runs from a destructor.
void removeTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    // The chmod lets the owner list and empty a directory whose permissions a test had taken away.
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.c_str(), 0700);
        if (DIR* d = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                removeTree(path + "/" + name);
            }
            ::closedir(d);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
    int outPipe[2], errPipe[2], inPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0 || ::pipe(inPipe) != 0)
        throw std::runtime_error("pipe failed");

    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const auto& u : options.unsetEnv) drop = drop || (u == name);
        // An inherited variable that options.env also names is dropped here and added below, so
        // the child sees one value for it. A name in both env and unsetEnv therefore ends up set.
        for (const auto& extra : options.env) drop = drop || (extra.substr(0, extra.find('=')) == name);
        if (!drop) envStrings.push_back(entry);
    }
    for (const auto& extra : options.env) envStrings.push_back(extra);
    std::vector<char*> envp;
    // These pointers refer into envStrings, which must not grow or change from here until execve;
    // argStrings below has the same rule.
    for (auto& s : envStrings) envp.push_back(&s[0]);
    envp.push_back(nullptr);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(&s[0]);
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(inPipe[0], 0);
        // Opened before the chdir, so a relative stdoutPath is resolved against the test's own
        // directory.
        if (!options.stdoutPath.empty()) {
            int fd = ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(126);
            ::dup2(fd, 1);
            ::close(fd);
        } else {
            ::dup2(outPipe[1], 1);
        }
        ::dup2(errPipe[1], 2);
        // The child must also drop its copy of inPipe[1], or it would hold its own standard input
        // open and never read an end of file.
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]}) ::close(fd);
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit leaves the test's copied stdio buffers unflushed
        // and its exit handlers unrun.
        _exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(inPipe[0]);

    RunResult result;
    int outFd = outPipe[0], errFd = errPipe[0], inFd = inPipe[1];
    std::size_t inPos = 0;
    if (options.input.empty()) closeQuietly(inFd);
    else ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    ::signal(SIGPIPE, SIG_IGN);

    char buf[65536];
    // Both outputs are drained together, because a child blocked on one full pipe would never
    // close the other.
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < n; ++k) {
            // Any event counts, not just POLLIN: a hang-up must reach read, whose 0 marks the end
            // of the stream.
            if (fds[k].revents == 0) continue;
            if (fds[k].fd == inFd) {
                ssize_t w = ::write(inFd, options.input.data() + inPos, options.input.size() - inPos);
                if (w > 0) inPos += static_cast<std::size_t>(w);
                // A child that exits without reading its input makes the write fail, as SIGPIPE is
                // ignored; the rest of the input is then dropped.
                if (w < 0 || inPos == options.input.size()) closeQuietly(inFd);
                continue;
            }
            ssize_t r = ::read(fds[k].fd, buf, sizeof buf);
            if (r <= 0) {
                if (fds[k].fd == outFd) closeQuietly(outFd);
                else closeQuietly(errFd);
                continue;
            }
            if (fds[k].fd == outFd) {
                // Cannot wrap below zero, since outFd is closed as soon as the limit is reached.
                // With a limit of 100 and 90 bytes held, a read of 50 adds 10.
                std::size_t room = options.maxOutput - result.out.size();
                result.out.append(buf, std::min(room, static_cast<std::size_t>(r)));
                if (result.out.size() >= options.maxOutput) {
                    result.truncated = true;
                    ::kill(pid, SIGKILL);
                    closeQuietly(outFd);
                }
            } else {
                result.err.append(buf, static_cast<std::size_t>(r));
            }
        }
    }
    closeQuietly(inFd);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A child ended by SIGKILL, signal 9, gives 137.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
    return result;
}

RunResult runIn(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                RunOptions options) {
    options.cwd = dir.path();
    return runProgram(program, args, options);
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, hence the writable,
    // null-terminated copy.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/zorvi-test-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() { removeTree(path_); }

// A file that cannot be opened yields an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// lstat also finds a symbolic link whose target is gone.
bool fileExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Subdirectories and links appear under their names with a fixed marker and are not entered. A
// directory that cannot be opened gives an empty map.
std::map<std::string, std::string> snapshotDir(const std::string& dir) {
    std::map<std::string, std::string> files;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            std::string full = dir + "/" + name;
            if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files[name] = readFile(full);
            else files[name] = "<not a regular file>";
        }
        ::closedir(d);
    }
    return files;
}

std::string fixturePath(const std::string& relative) {
    return std::string(ZORVI_FIXTURE_DIR) + "/" + relative;
}

std::string bytesOf(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool endsWith(const std::string& text, const std::string& end) {
    // The size test comes first, as the subtraction would wrap for a text shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    if (part.empty()) return 0;
    // Moves on by one character, not by the length of the part, so "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace testsupport

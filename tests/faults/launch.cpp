#include "launch.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <stdexcept>

#include "run_program.h"

namespace faults {

namespace {

constexpr int kDropFailed = 125;
constexpr uid_t kNobody = 65534;

// The build tree may lie in a folder that only root can enter (root's home,
// a folder made by mktemp -d), where the user nobody cannot start the
// programs. Its runs start a copy in a folder of their own that everyone can
// enter; the programs need nothing else of the tree (they link only the
// system's libraries).
std::string reachableCopy(const std::string& program) {
    static testsupport::TempDir dir;
    static std::map<std::string, std::string> copies;
    const auto known = copies.find(program);
    if (known != copies.end()) return known->second;
    if (::chmod(dir.path().c_str(), 0755) != 0) throw std::runtime_error("chmod failed on " + dir.path());
    const std::string copy = dir.file(std::to_string(copies.size()) + "-" + program.substr(program.rfind('/') + 1));
    {
        std::ifstream in(program, std::ios::binary);
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        if (!in || !out) throw std::runtime_error("cannot copy " + program + " to " + copy);
    }
    if (::chmod(copy.c_str(), 0755) != 0) throw std::runtime_error("chmod failed on " + copy);
    copies.emplace(program, copy);
    return copy;
}

void closeAbove2(int fd) {
    if (fd > 2) ::close(fd);
}

}  // namespace

Outcome launch(const Launch& l) {
    testsupport::TempDir streams;  // outside every directory a case looks at
    const std::string outPath = streams.file("stdout");
    const std::string errPath = streams.file("stderr");

    const bool dropping = l.unprivileged && ::geteuid() == 0;
    const std::string program = dropping ? reachableCopy(l.program) : l.program;
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), l.args.begin(), l.args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(&s[0]);
    argv.push_back(nullptr);

    int unread[2] = {-1, -1};
    if (l.stdoutTo == Stdout::ClosedPipe && ::pipe(unread) != 0) throw std::runtime_error("pipe failed");

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A test runner may ignore SIGPIPE, and an ignored signal survives
        // exec; the program must meet a closed pipe as it would in a shell.
        ::signal(SIGPIPE, SIG_DFL);
        int out = -1;
        if (l.stdoutTo == Stdout::File) out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        else if (l.stdoutTo == Stdout::DevFull) out = ::open("/dev/full", O_WRONLY);
        else {
            ::close(unread[0]);
            out = unread[1];
        }
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        closeAbove2(in);
        closeAbove2(out);
        closeAbove2(err);
        if (l.closeStdin) ::close(0);
        if (l.closeStdout) ::close(1);
        if (l.closeStderr) ::close(2);
        if (!l.cwd.empty() && ::chdir(l.cwd.c_str()) != 0) _exit(126);
        if (l.maxFileSize > 0) {
            const rlimit limit{l.maxFileSize, l.maxFileSize};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (dropping) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
                ::setuid(0) == 0)
                _exit(kDropFailed);
        }
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (unread[0] >= 0) {
        ::close(unread[0]);
        ::close(unread[1]);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    Outcome o;
    if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) o.status = 128 + WTERMSIG(wstatus);
    o.privilegesDropFailed = dropping && o.status == kDropFailed;
    if (l.stdoutTo == Stdout::File && !l.closeStdout) o.out = testsupport::readFile(outPath);
    o.err = testsupport::readFile(errPath);
    return o;
}

}  // namespace faults

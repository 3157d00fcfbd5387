// zorviDepurador: a debugger prompt for ZORVI programs. This host reads the
// command line and the program's file, then feeds command lines to the
// session: from libedit when standard input is a terminal, else from the
// pipe or the --commands file, echoing each after the prompt so that a
// script's transcript reads as a terminal would show it.
#include <editline/readline.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "session.h"
#include "standard_descriptors.h"
#include "text.h"
#include "zorvi/exit_status.h"

namespace {

using zorvi::debugger::Session;
using zorvi::debugger::TextSink;

constexpr char kPrompt[] = "(zdb) ";
// Source files larger than this are refused rather than read.
constexpr std::size_t kMaxSourceBytes = 16u << 20;

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

class StdoutSink : public TextSink {
public:
    void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
};

void usage(std::FILE* to) {
    std::fputs("Usage: zorviDepurador [--max-steps N|none] [--commands FILE] PROGRAM\n"
               "       zorviDepurador --help | --version\n"
               "Debugs a ZORVI program at a prompt in the style of gdb. PROGRAM is a source\n"
               "file (name ending in .asm, assembled in memory) or a memory image.\n"
               "  --max-steps N     a run (continue, until, finish, next, step N) stops\n"
               "                    after N steps (default 1000000); none: no limit\n"
               "  --commands FILE   read the commands from FILE instead of standard input\n"
               "                    and end at its end\n"
               "Commands are read from a terminal with line editing and history, or one a\n"
               "line from a pipe. Type help at the prompt for the commands.\n"
               "Exit status: 0 after quit or the end of the commands; 1 when the source does\n"
               "not assemble; 255 for a bad command line, a file that cannot be read, or a\n"
               "standard output that cannot be written.\n"
               "Manual: man zorviDepurador\n",
               to);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "zorviDepurador: %s\n", message.c_str());
    return zorvi::exit_status::kFailure;
}

// At most `limit` bytes of the file; `more` tells whether it holds more.
// False with `error` set when it cannot be read. Only a regular file is
// read, and opening it never blocks: a FIFO or a device named as the
// program gets a message instead of a wait for a writer.
bool readFile(const char* name, std::size_t limit, std::string& bytes, bool& more, std::string& error) {
    more = false;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return false;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (bytes.size() + n > limit) {
            bytes.append(buf, limit - bytes.size());
            more = true;
            break;
        }
        bytes.append(buf, n);
    }
    const bool ok = std::ferror(f) == 0;
    if (!ok) error = std::strerror(errno);
    std::fclose(f);
    return ok;
}

// One line of `in` without its line end, at most kMaxLine + 1 bytes of it
// kept (the session refuses longer ones). False at the end of the input.
bool readLine(std::FILE* in, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() <= zorvi::debugger::text::kMaxLine) line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// Commands from a pipe or a file, each echoed after the prompt.
void runScript(Session& session, std::FILE* in, StdoutSink& out) {
    std::string line;
    while (!session.quitRequested()) {
        std::fputs(kPrompt, stdout);
        if (!readLine(in, line)) {
            std::fputs("\n", stdout);
            break;
        }
        std::fputs(line.c_str(), stdout);
        std::fputs("\n", stdout);
        session.execute(line, out);
        std::fflush(stdout);
    }
}

// Tab completes a command name in the first word, and nothing else (not
// file names, which is what libedit would complete).
char* nextCommandName(const char* text, int state) {
    static const std::vector<std::string> names = zorvi::debugger::commandNames();
    static std::size_t at = 0;
    if (state == 0) at = 0;
    const std::size_t len = std::strlen(text);
    while (at < names.size()) {
        const std::string& name = names[at++];
        if (name.compare(0, len, text) == 0) return strdup(name.c_str());
    }
    return nullptr;
}

char** completeCommand(const char* text, int start, int) {
    rl_attempted_completion_over = 1;
    return start == 0 ? rl_completion_matches(text, nextCommandName) : nullptr;
}

// Commands from a terminal, with libedit's line editing and history.
void runTerminal(Session& session, StdoutSink& out) {
    using_history();
    rl_attempted_completion_function = completeCommand;
    while (!session.quitRequested()) {
        std::fflush(stdout);
        interrupted = 0;
        char* got = readline(kPrompt);
        if (got == nullptr) {
            std::fputs("\n", stdout);
            // Ctrl-C at the prompt drops the line typed so far, as a shell does.
            if (interrupted != 0) continue;
            break;
        }
        const std::string line(got);
        std::free(got);
        interrupted = 0;
        if (!zorvi::debugger::text::trim(line).empty()) add_history(line.c_str());
        session.execute(line, out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    zorvi::ensureStandardDescriptors();
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return std::fflush(stdout) == 0 ? zorvi::exit_status::kOk : zorvi::exit_status::kFailure;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("zorviDepurador " ZORVI_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? zorvi::exit_status::kOk : zorvi::exit_status::kFailure;
    }
    zorvi::debugger::SessionOptions options;
    const char* commands = nullptr;
    const char* programName = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--max-steps" || arg == "--commands") {
            if (i + 1 >= argc) return fail(arg + " needs a value. See zorviDepurador --help.");
            const char* value = argv[++i];
            if (arg == "--commands") {
                commands = value;
                continue;
            }
            std::uint64_t n = 0;
            if (std::strcmp(value, "none") == 0) {
                n = zorvi::debugger::kNoStepLimit;
            } else if (!zorvi::debugger::text::number(value, zorvi::debugger::kMaxCount, n)) {
                return fail("bad --max-steps " + zorvi::debugger::text::quoted(value) + ": give a number from 0 to " +
                            std::to_string(zorvi::debugger::kMaxCount) + ", or none for no limit.");
            }
            options.maxSteps = n;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + zorvi::debugger::text::quoted(arg) + ". See zorviDepurador --help.");
        } else if (programName != nullptr) {
            return fail("one program only (" + zorvi::debugger::text::quoted(programName) + " and " +
                        zorvi::debugger::text::quoted(arg) + "). See zorviDepurador --help.");
        } else {
            programName = argv[i];
        }
    }
    if (programName == nullptr) {
        usage(stderr);
        return zorvi::exit_status::kFailure;
    }

    const bool source = zorvi::debugger::looksLikeSource(programName);
    std::string bytes;
    bool more = false;
    std::string readError;
    // An image is 256 bytes; what follows them is never loaded.
    if (!readFile(programName, source ? kMaxSourceBytes : 256, bytes, more, readError))
        return fail(std::string("cannot read ") + programName + ": " + readError + ".");
    if (source && more) return fail(std::string("cannot read ") + programName + ": larger than 16 MiB.");
    zorvi::debugger::Program program;
    if (source) {
        zorvi::debugger::SourceLoad load = zorvi::debugger::sourceProgram(programName, bytes);
        if (!load.ok) {
            std::fprintf(stdout, "%s does not assemble:\n%s", programName, load.errors.c_str());
            return std::fflush(stdout) == 0 ? zorvi::exit_status::kAssemblyError : zorvi::exit_status::kFailure;
        }
        program = std::move(load.program);
    } else {
        program = zorvi::debugger::imageProgram(programName, bytes);
    }

    std::FILE* in = stdin;
    if (commands != nullptr) {
        in = std::fopen(commands, "r");
        if (in == nullptr) return fail(std::string("cannot read ") + commands + ": " + std::strerror(errno) + ".");
    }
    const bool terminal = commands == nullptr && isatty(STDIN_FILENO) == 1;
    // Ctrl-C stops a run at its next step; at the prompt it does nothing.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    if (terminal) sigaction(SIGINT, &action, nullptr);
    options.interrupt = &interrupted;

    Session session(std::move(program), options);
    StdoutSink out;
    session.writeStart(out);
    if (terminal) runTerminal(session, out);
    else runScript(session, in, out);
    if (in != stdin) std::fclose(in);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("zorviDepurador: cannot write standard output\n", stderr);
        return zorvi::exit_status::kFailure;
    }
    return zorvi::exit_status::kOk;
}

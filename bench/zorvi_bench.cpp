// Speed of the zorvi program on the workloads in bench/workloads, measured
// against what merely copying its output costs: `cat` of the saved output,
// run side by side in the same rounds. For every workload it checks the
// output against the plain reference formatter first, then times zorvi and
// cat into /dev/null, into a pipe that this process reads, and into a file,
// and reports the best round of each. It also times an image that stops at
// once against /bin/true, and a quiet run (--quiet --no-wait) of about a
// hundred million instructions against a plain switch interpreter.
//
//   zorvi_bench ZORVI WORKLOAD_DIR [ROUNDS]
//
// Exit status 1 when an output differs from the reference or a run fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "reference_trace.h"

extern char** environ;

namespace {

struct Workload {
    const char* image;
    const char* option;  // nullptr: mode 0
    int mode;
};

const Workload kWorkloads[] = {
    {"loops.bin", nullptr, 0},
    {"ports.bin", "-p2", 2},
};

// The targets: each workload into /dev/null at most 3 times what cat takes,
// and at most 4 MiB of memory.
constexpr double kMaxRatio = 3.0;
constexpr long kMaxPeakKiB = 4 * 1024;

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "zorvi_bench: %s\n", message.c_str());
    std::exit(1);
}

// The environment of every child: ours with TERM fixed, so that "clear"
// writes the same real sequence on every machine.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
    env.emplace_back("TERM=xterm");
    return env;
}

struct Result {
    double seconds = 0;
    int status = -1;
    unsigned long long piped = 0;  // bytes read from the pipe
};

// The NULL-terminated pointer array that execve wants, over `strings`.
std::vector<char*> pointerList(const std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (const std::string& s : strings) list.push_back(const_cast<char*>(s.c_str()));
    list.push_back(nullptr);
    return list;
}

// Runs argv with standard output on `outFd`, or on a pipe that is read to
// its end when outFd is negative; standard error goes to /dev/null.
Result runTimed(const std::vector<std::string>& args, int outFd) {
    static const std::vector<std::string> envStrings = childEnvironment();
    std::vector<char*> argv = pointerList(args), envp = pointerList(envStrings);

    int pipeFds[2] = {-1, -1};
    if (outFd < 0) {
        if (::pipe(pipeFds) != 0) die("pipe failed");
    }
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd < 0 ? pipeFds[1] : outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
    if (outFd < 0) posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

    Result result;
    const double start = now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) die("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    ::close(devNull);
    if (outFd < 0) {
        ::close(pipeFds[1]);
        static char buffer[1 << 20];
        for (;;) {
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            result.piped += static_cast<unsigned long long>(got);
        }
        ::close(pipeFds[0]);
    }
    int status;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) die("wait failed");
    }
    result.seconds = now() - start;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Peak resident memory of the program itself, in KiB, or -1 when it cannot
// be measured. The rusage of a child also counts the memory of the process
// that started it (before exec), so the child is traced instead and its
// VmHWM read at the moment it exits, from its own address space.
long peakMemoryKiB(const std::vector<std::string>& args) {
    static const std::vector<std::string> envStrings = childEnvironment();
    std::vector<char*> argv = pointerList(args), envp = pointerList(envStrings);
    const pid_t pid = ::fork();
    if (pid < 0) die("fork failed");
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    long peak = -1;
    int status;
    if (::waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status)) return -1;  // stopped at exec
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (::waitpid(pid, &status, 0) >= 0 && WIFSTOPPED(status)) {
        long signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            std::ifstream in("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("VmHWM:", 0) == 0) peak = std::atol(line.c_str() + 6);
            signal = 0;
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal));
    }
    return peak;
}

int openOutput(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) die("cannot create " + path);
    return fd;
}

std::string clearBytes() {
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zorvi_bench_clear";
    const int fd = openOutput(path);
    runTimed({"clear"}, fd);
    ::close(fd);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(path.c_str());
    return bytes;
}

// Holds the reference run against zorvi's saved output. The bytes of
// "clear" may fall anywhere in the trace text before their display (the
// unfinished line is delivered in pieces when the buffer fills), so they
// are taken out of zorvi's output and each must lie between where clear
// ideally goes and the start of its display.
class Checker : public reference::Sink {
public:
    Checker(const char* data, std::size_t size, std::string clear) : data_(data), size_(size), clear_(std::move(clear)) {}

    void bytes(const char* text, std::size_t size) override {
        while (size > 0 && error_.empty()) {
            if (skipClear()) continue;
            // Up to where the next clear sequence could start, at least one byte.
            const std::size_t run = std::min(size, std::max<std::size_t>(nextCandidate() - at_, 1));
            if (at_ + run > size_ || std::memcmp(data_ + at_, text, run) != 0) {
                std::size_t k = 0;
                while (at_ + k < size_ && k < run && data_[at_ + k] == text[k]) ++k;
                fail(at_ + k, "differs from the reference");
                return;
            }
            at_ += run;
            compared_ += run;
            text += run;
            size -= run;
        }
    }
    void clear() override { ideal_.push_back(compared_); }
    void displayStart() override { displayAt_.push_back(compared_); }

    // After the run: everything consumed, and every clear where it belongs.
    bool finish() {
        while (error_.empty() && skipClear()) {
        }
        if (!error_.empty()) return false;
        if (at_ != size_) return fail(at_, "has bytes beyond the reference's end");
        if (found_.size() != ideal_.size())
            return fail(size_, "holds " + std::to_string(found_.size()) + " clear sequences, expected " +
                                   std::to_string(ideal_.size()));
        for (std::size_t k = 0; k < found_.size(); ++k)
            if (found_[k] < ideal_[k] || found_[k] > displayAt_[k])
                return fail(found_[k], "has clear sequence " + std::to_string(k) + " outside its trace text");
        return true;
    }
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    // Takes a clear sequence that starts at the current position out.
    bool skipClear() {
        if (clear_.empty() || at_ + clear_.size() > size_ ||
            std::memcmp(data_ + at_, clear_.data(), clear_.size()) != 0)
            return false;
        found_.push_back(compared_);
        at_ += clear_.size();
        return true;
    }
    // Position of the next byte at or after the current one that could
    // start a clear sequence (the end when there is none).
    std::size_t nextCandidate() {
        if (clear_.empty()) return size_;
        if (candidate_ < at_ || candidate_ == kUnknown) {
            const void* hit = std::memchr(data_ + at_, clear_[0], size_ - at_);
            candidate_ = hit == nullptr ? size_ : static_cast<std::size_t>(static_cast<const char*>(hit) - data_);
        }
        return candidate_;
    }
    bool fail(std::size_t offset, const std::string& what) {
        if (error_.empty()) error_ = "output " + what + " at byte " + std::to_string(offset);
        return false;
    }

    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    const char* data_;
    std::size_t size_;
    std::string clear_;
    std::size_t at_ = 0;        // position in zorvi's output
    std::size_t compared_ = 0;  // position in the reference output, which has no clear bytes
    std::size_t candidate_ = kUnknown;
    std::vector<std::size_t> ideal_, displayAt_, found_;
    std::string error_;
};

std::vector<std::uint8_t> readImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The reference for the quiet run: a plain switch interpreter, the machine
// written the straightforward way, its state in global variables and one
// switch over the code byte per instruction. The benchmark checks that it
// ends in zorvi's final state, so both have done the same work.
namespace plain {

std::uint8_t memoria[256], REG[4], xPC, xSP, xRS, xRSI, xRI, xRE, puertos[10], testPort, op, op2;
std::int32_t tmpC;

void powerOn(const std::vector<std::uint8_t>& image) {
    std::memset(memoria, 0, sizeof memoria);
    std::memcpy(memoria, image.data(), std::min<std::size_t>(image.size(), 255));
    std::memset(REG, 0, sizeof REG);
    std::memset(puertos, 0, sizeof puertos);
    xPC = xRS = xRSI = xRI = xRE = testPort = op = op2 = 0;
    xSP = 255;
    tmpC = 0;
}

void setFlag(std::uint8_t flag, bool on) { xRS = static_cast<std::uint8_t>(on ? (xRS | flag) : (xRS & ~flag)); }
std::uint8_t inPort(std::uint8_t p) { return p < 10 ? puertos[p] : 0; }
void outPort(std::uint8_t p, std::uint8_t v) {
    if (p < 10) {
        puertos[p] = v;
        testPort = 1;
    }
}

// Runs to STOP or a code that is no instruction; returns the instruction
// cycles run, the last one included.
__attribute__((noinline)) long long run() {
    long long cycles = 0;
    for (;;) {
        ++cycles;
        op = memoria[xPC];
        if (op == 170) return cycles;
        ++xPC;
        if (op > 191) op2 = memoria[xPC++];
        const std::uint8_t n = op2;
        const unsigned a = (op >> 2) & 3, b = op & 3;
        switch (op) {
            case 0 ... 15: REG[b] = REG[a]; break;
            case 16 ... 31: REG[b] = memoria[REG[a]]; break;
            case 32 ... 47: memoria[REG[b]] = REG[a]; break;
            case 48 ... 63: setFlag(64, REG[a] == REG[b]); setFlag(128, REG[a] > REG[b]); break;
            case 64 ... 79:
                tmpC = REG[a] + REG[b]; REG[b] = static_cast<std::uint8_t>(tmpC);
                setFlag(1, tmpC > 255); setFlag(64, tmpC == 0); break;
            case 96 ... 111:
                tmpC = REG[a] - REG[b]; REG[b] = static_cast<std::uint8_t>(tmpC);
                setFlag(64, tmpC == 0); setFlag(1, tmpC < 0); break;
            case 128 ... 131: memoria[xSP--] = REG[b]; break;
            case 132 ... 135: REG[b] = memoria[++xSP]; break;
            case 136 ... 139: REG[b] = static_cast<std::uint8_t>(~REG[b]); setFlag(64, REG[b] == 0); break;
            case 140 ... 143: REG[b] = 0; xRS = 0; break;
            case 148: REG[0] = memoria[REG[1]++]; break;
            case 149: memoria[REG[2]++] = REG[0]; break;
            case 150: memoria[REG[2]] = memoria[REG[1]]; ++REG[0]; ++REG[1]; ++REG[2]; break;
            case 156: REG[0] &= REG[1]; setFlag(64, REG[0] == 0); break;
            case 157: REG[0] |= REG[1]; setFlag(64, REG[0] == 0); break;
            case 158: REG[0] ^= REG[1]; setFlag(64, REG[0] == 0); break;
            case 160: xPC = REG[0]; break;
            case 161: xSP = REG[0]; break;
            case 162: xRI = REG[0]; break;
            case 163: xRE = REG[0]; break;
            case 164: xRSI |= 1; break;
            case 165: xRSI &= 2; break;
            case 166: xRSI |= 2; break;
            case 167: xRSI &= 1; break;
            case 168: xPC = memoria[++xSP]; break;
            case 169: break;  // NOP, without its pause
            case 174: REG[0] = inPort(REG[1]); break;
            case 175: outPort(REG[1], REG[0]); break;
            case 176 ... 179:
                tmpC = REG[b] + 1; REG[b] = static_cast<std::uint8_t>(tmpC);
                xRS = 0; setFlag(64, REG[b] == 0); setFlag(1, tmpC > 255); break;
            case 180 ... 183:
                tmpC = REG[b] - 1; REG[b] = static_cast<std::uint8_t>(tmpC);
                xRS = 0; setFlag(64, REG[b] == 0); setFlag(1, tmpC < 0); break;
            case 192: memoria[xSP--] = xPC; xPC = n; break;
            case 193: xPC = n; break;
            case 194: if (xRS & 64) xPC = n; break;
            case 195: if (!(xRS & 64)) xPC = n; break;
            case 196: if (xRS & 1) xPC = n; break;
            case 197: if (!(xRS & 1)) xPC = n; break;
            case 198: if (xRS & 128) xPC = n; break;
            case 199: if (!(xRS & 128)) xPC = n; break;
            case 200: REG[0] = static_cast<std::uint8_t>(REG[0] << (n % 32)); setFlag(64, REG[0] == 0); break;
            case 201: REG[0] = static_cast<std::uint8_t>(REG[0] >> (n % 32)); setFlag(64, REG[0] == 0); break;
            case 202: REG[0] &= n; setFlag(64, REG[0] == 0); break;
            case 203: REG[0] |= n; setFlag(64, REG[0] == 0); break;
            case 204: REG[0] ^= n; setFlag(64, REG[0] == 0); break;
            case 205: REG[0] = inPort(n); setFlag(64, REG[0] == 0); break;
            case 206: outPort(n, REG[0]); break;
            case 207: setFlag(64, REG[0] == n); setFlag(128, REG[0] > n); break;
            case 208 ... 211: REG[b] = n; break;
            case 212 ... 215: REG[b] = memoria[n]; break;
            case 216 ... 219: memoria[n] = REG[b]; break;
            case 220: break;  // WAIT, without its pause
            default: return cycles;
        }
    }
}

// Whether the machine ended as zorvi's --state says; the first difference otherwise.
std::string differenceFrom(const nlohmann::json& state, long long cycles) {
    const nlohmann::json& r = state["registers"];
    const unsigned regs[] = {REG[0], REG[1], REG[2], REG[3], xPC, xSP};
    const char* const names[] = {"R0", "R1", "R2", "R3", "PC", "SP"};
    for (int k = 0; k < 6; ++k)
        if (r[names[k]] != regs[k]) return std::string("register ") + names[k];
    const nlohmann::json& f = state["flags"];
    if (f["S"] != ((xRS >> 7) & 1) || f["Z"] != ((xRS >> 6) & 1) || f["C"] != (xRS & 1)) return "flags";
    for (int a = 0; a < 256; ++a)
        if (state["memory"][a] != memoria[a]) return "memory address " + std::to_string(a);
    for (int p = 0; p < 10; ++p)
        if (state["ports"][p] != puertos[p]) return "port " + std::to_string(p);
    if (state["steps"] != cycles) return "instruction cycles";
    return "";
}

}  // namespace plain

void printRow(const char* where, double zorvi, double cat, long long instructions) {
    std::printf("  %-10s zorvi %8.4f s %7.1f M instr/s   cat %8.4f s %7.1f M instr/s   zorvi/cat %5.2f\n", where, zorvi,
                instructions / zorvi / 1e6, cat, instructions / cat / 1e6, zorvi / cat);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zorvi_bench ZORVI WORKLOAD_DIR [ROUNDS]\n");
        return 2;
    }
    const std::string zorvi = argv[1];
    const std::string dir = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string saved = tmp + "/zorvi_bench_" + std::to_string(::getpid()) + ".out";
    const std::string copy = saved + ".copy";
    const std::string clear = clearBytes();
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    bool allOk = true;
    double ratios[2] = {0, 0};
    long peakKiB = 0;

    std::printf("zorvi benchmark: %s, best of %d rounds, TERM=xterm\n", zorvi.c_str(), rounds);
    for (int w = 0; w < 2; ++w) {
        const Workload& work = kWorkloads[w];
        const std::string image = dir + "/" + work.image;
        std::vector<std::string> args{zorvi, image};
        if (work.option != nullptr) args.emplace_back(work.option);

        // The saved output: checked here, and what cat copies below.
        int fd = openOutput(saved);
        const Result first = runTimed(args, fd);
        ::close(fd);
        fd = ::open(saved.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        ::fstat(fd, &st);
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        void* map = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        const std::vector<std::uint8_t> bytes = readImage(image);
        Checker checker(static_cast<const char*>(map), size, work.mode == 0 ? std::string() : clear);
        const reference::RunSummary summary = reference::run(bytes.data(), bytes.size(), work.mode, -1, checker);
        const bool matches = checker.finish() && first.status == 0 && summary.status == 0;
        if (map != nullptr) ::munmap(map, size);
        allOk = allOk && matches;
        const long long instructions = summary.instructions;
        std::printf("%s (mode %d): %lld instructions, %zu bytes of output, %s\n", work.image, work.mode, instructions,
                    size,
                    matches ? "output matches the reference"
                            : ("OUTPUT WRONG: " + (checker.ok() ? "exit status " + std::to_string(first.status)
                                                                : checker.error()))
                                  .c_str());

        double best[6] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9};  // zorvi and cat into null, pipe, file
        const long peak = peakMemoryKiB(args);
        for (int r = 0; r < rounds; ++r) {
            const Result runs[6] = {
                runTimed(args, devNull),
                runTimed({"cat", saved}, devNull),
                runTimed(args, -1),
                runTimed({"cat", saved}, -1),
                [&] {
                    const int out = openOutput(copy);
                    const Result res = runTimed(args, out);
                    ::close(out);
                    return res;
                }(),
                [&] {
                    const int out = openOutput(copy);
                    const Result res = runTimed({"cat", saved}, out);
                    ::close(out);
                    return res;
                }(),
            };
            for (int k = 0; k < 6; ++k) {
                best[k] = std::min(best[k], runs[k].seconds);
                if (runs[k].status != 0) allOk = false;
            }
            if (runs[2].piped != size || runs[3].piped != size) {
                std::printf("  PIPE RUN DELIVERED %llu BYTES, EXPECTED %zu\n", runs[2].piped, size);
                allOk = false;
            }
        }
        printRow("/dev/null", best[0], best[1], instructions);
        printRow("pipe", best[2], best[3], instructions);
        printRow("file", best[4], best[5], instructions);
        std::printf("  ratio to the cat limit (cat into /dev/null): /dev/null %.2f, pipe %.2f, file %.2f\n",
                    best[0] / best[1], best[2] / best[1], best[4] / best[1]);
        std::printf("  peak memory %ld KiB (VmHWM at exit)\n", peak);
        ratios[w] = best[0] / best[1];
        peakKiB = (peak < 0 || peakKiB < 0) ? -1 : std::max(peakKiB, peak);
    }
    ::unlink(saved.c_str());
    ::unlink(copy.c_str());

    // Process start: an image whose first byte is STOP against /bin/true.
    const int starts = 300;
    double stopTotal = 0, trueTotal = 0;
    for (int k = 0; k < starts; ++k) {
        const Result stop = runTimed({zorvi, dir + "/stop.bin"}, devNull);
        const Result none = runTimed({"/bin/true"}, devNull);
        if (stop.status != 0) allOk = false;
        stopTotal += stop.seconds;
        trueTotal += none.seconds;
    }
    std::printf("stop.bin (STOP at address 0): %.0f us per run, /bin/true %.0f us per run (mean of %d); "
                "peak memory %ld KiB, /bin/true %ld KiB\n",
                stopTotal / starts * 1e6, trueTotal / starts * 1e6, starts, peakMemoryKiB({zorvi, dir + "/stop.bin"}),
                peakMemoryKiB({"/bin/true"}));

    // The quiet run against the plain switch interpreter. zorvi is timed as
    // a whole process, the interpreter as a call in this one.
    double quietRatio = 0;
    {
        const std::string image = dir + "/quiet.bin";
        const std::string stateFile = saved + ".state.json";
        const std::vector<std::uint8_t> bytes = readImage(image);
        const Result checked = runTimed({zorvi, image, "--quiet", "--no-wait", "--state", stateFile}, devNull);
        std::ifstream in(stateFile);
        const nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
        ::unlink(stateFile.c_str());
        plain::powerOn(bytes);
        const long long cycles = plain::run();
        const std::string difference =
            state.is_discarded() ? "no JSON state" : plain::differenceFrom(state, cycles);
        const bool matches = checked.status == 0 && difference.empty();
        allOk = allOk && matches;
        double zorviBest = 1e9, switchBest = 1e9;
        for (int r = 0; r < rounds; ++r) {
            const Result run = runTimed({zorvi, image, "--quiet", "--no-wait"}, devNull);
            if (run.status != 0) allOk = false;
            zorviBest = std::min(zorviBest, run.seconds);
            plain::powerOn(bytes);
            const double start = now();
            plain::run();
            switchBest = std::min(switchBest, now() - start);
        }
        quietRatio = zorviBest / switchBest;
        std::printf("quiet.bin (--quiet --no-wait): %lld instructions, %s\n", cycles,
                    matches ? "final state matches the plain switch interpreter"
                            : ("STATE WRONG: " + (difference.empty() ? "exit status " + std::to_string(checked.status)
                                                                     : difference))
                                  .c_str());
        std::printf("  zorvi %8.4f s %7.1f M instr/s   plain switch %8.4f s %7.1f M instr/s   zorvi/switch %5.2f\n",
                    zorviBest, cycles / zorviBest / 1e6, switchBest, cycles / switchBest / 1e6, quietRatio);
    }

    auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("targets: mode 0 at most %.0fx cat: %.2f %s; mode 2 at most %.0fx cat: %.2f %s; "
                "peak memory at most %ld KiB: %ld KiB %s\n",
                kMaxRatio, ratios[0], verdict(ratios[0] <= kMaxRatio), kMaxRatio, ratios[1],
                verdict(ratios[1] <= kMaxRatio), kMaxPeakKiB, peakKiB, verdict(peakKiB >= 0 && peakKiB <= kMaxPeakKiB));
    std::printf("target: quiet run at most as long as the plain switch (aim: half as long): %.2f %s\n", quietRatio,
                verdict(quietRatio <= 1.0));
    if (!allOk) std::printf("FAILED: an output or a run was wrong (see above)\n");
    return allOk ? 0 : 1;
}

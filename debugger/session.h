// The debugger's session: one program, one machine, and the commands of the
// prompt. A command line goes in, its text comes out; nothing here reads a
// terminal, opens a file, sleeps or looks at the clock. The host
// (zorviDepurador) reads the lines and writes the text.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "processor_state.h"
#include "program.h"
#include "zorvi/simulator.h"

namespace zorvi::debugger {

// reverse-step can undo at least this many of the latest steps.
inline constexpr std::size_t kHistorySteps = 10000;
// The longest free run (continue, until, finish, next) unless --max-steps
// says otherwise.
inline constexpr std::uint64_t kDefaultMaxSteps = 1000000;
// Breakpoints and watchpoints that can be set at once (each step looks at
// every one of them).
inline constexpr std::size_t kMaxPoints = 1000;
// Counts that step, next and reverse-step accept.
inline constexpr std::uint64_t kMaxCount = 1000000000;

struct SessionOptions {
    std::uint64_t maxSteps = kDefaultMaxSteps;  // 0: free runs have no limit
    // Set by the host (Ctrl-C): a run stops before its next step and the
    // session clears it.
    volatile std::sig_atomic_t* interrupt = nullptr;
};

// Where the text of a command goes.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view text) = 0;
};

class StringSink : public TextSink {
public:
    void write(std::string_view text) override { text_.append(text); }
    std::string& text() { return text_; }

private:
    std::string text_;
};

// The full names of the commands, in the order help lists them (for a
// host's completion).
std::vector<std::string> commandNames();

class Session {
public:
    explicit Session(Program program, SessionOptions options = {});

    // What the prompt shows before the first command: the program and where
    // the machine starts.
    void writeStart(TextSink& out) const;
    // One command line. An empty line repeats the last command.
    void execute(std::string_view line, TextSink& out);
    std::string execute(std::string_view line);

    bool quitRequested() const { return quit_; }
    const ProcessorState& machine() const { return cpu_; }
    std::uint64_t steps() const { return steps_; }

private:
    enum class Halt : std::uint8_t { kNone, kUnimplemented };

    struct Snapshot {
        ProcessorState cpu;
        std::size_t inputNext[kPortCount] = {};
        std::uint64_t steps = 0;
        int callDepth = 0;
        Halt halt = Halt::kNone;
    };

    enum class PointKind : std::uint8_t { kBreak, kWatchMemory, kWatchPort };
    struct Point {
        int number = 0;
        PointKind kind = PointKind::kBreak;
        std::uint8_t where = 0;   // address or port
        std::string given;        // how the command named it ("#LOOP", ":12"), or ""
    };

    // What a run is after.
    enum class Goal : std::uint8_t { kCount, kFree, kAddress, kReturn };
    struct Run {
        Goal goal = Goal::kCount;
        std::uint64_t count = 1;   // kCount: steps to take
        bool over = false;         // kCount: a CALL and everything up to its RET count as one step (next)
        std::uint8_t address = 0;  // kAddress: stop when PC gets here
        int depth = 0;             // kReturn: stop when the call depth drops below this
    };

    // commands.cpp
    void dispatch(const std::vector<std::string_view>& words, TextSink& out);
    void cmdStep(const std::vector<std::string_view>& words, TextSink& out);
    void cmdNext(const std::vector<std::string_view>& words, TextSink& out);
    void cmdUntil(const std::vector<std::string_view>& words, TextSink& out);
    void cmdFinish(TextSink& out);
    void cmdReverseStep(const std::vector<std::string_view>& words, TextSink& out);
    void cmdBreak(const std::vector<std::string_view>& words, TextSink& out);
    void cmdWatch(const std::vector<std::string_view>& words, TextSink& out);
    void cmdDelete(const std::vector<std::string_view>& words, TextSink& out);
    void cmdInfo(const std::vector<std::string_view>& words, TextSink& out);
    void cmdSet(const std::vector<std::string_view>& words, TextSink& out);
    void cmdInput(const std::vector<std::string_view>& words, TextSink& out);
    void cmdTrace(const std::vector<std::string_view>& words, TextSink& out);
    void cmdRestart(TextSink& out);
    // Resolves an address word: a number, #LABEL or :LINE. False after an
    // error message.
    bool resolveAddress(std::string_view word, std::uint8_t& address, TextSink& out) const;
    // False, after saying so, when no more breakpoints or watchpoints fit.
    bool roomForPoint(TextSink& out) const;

    // views.cpp
    void writeRegisters(TextSink& out) const;
    void writeMemory(const std::vector<std::string_view>& words, TextSink& out) const;
    void writePorts(TextSink& out) const;
    void writeStack(TextSink& out) const;
    void writeList(const std::vector<std::string_view>& words, TextSink& out) const;
    void writeBreakpoints(TextSink& out) const;
    void writeHelp(const std::vector<std::string_view>& words, TextSink& out) const;
    void writeWhere(TextSink& out) const;
    // "AAA  TEXT" of the instruction at `address` of `memory`, with its source line.
    std::string instructionLine(const std::uint8_t* memory, int address) const;

    // session.cpp
    void powerOnMachine();
    void run(const Run& run, TextSink& out);
    bool takeStep(simulator::StepResult& result, TextSink& out);
    void pushSnapshot();
    bool popSnapshot();
    void writeChanges(const Snapshot& before, const simulator::StepResult& result, TextSink& out) const;
    void bindInputs();

    Program program_;
    SessionOptions options_;
    ProcessorState cpu_;
    std::vector<std::uint8_t> inputValues_[kPortCount];
    PortInputs inputs_;
    std::vector<Snapshot> ring_;  // kHistorySteps slots, allocated once
    std::size_t ringNext_ = 0;    // slot of the next snapshot
    std::size_t ringCount_ = 0;   // snapshots held
    std::uint64_t steps_ = 0;     // steps since the start
    int callDepth_ = 0;           // CALLs run minus RETs run since the start
    Halt halt_ = Halt::kNone;
    std::vector<Point> points_;
    int nextPoint_ = 1;
    bool trace_ = false;
    bool quit_ = false;
    std::string last_;            // the last non-empty command line
};

}  // namespace zorvi::debugger

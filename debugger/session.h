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
// Room for this many of them is made at the start; the rest as they come.
inline constexpr std::size_t kFirstHistory = 256;
// The longest run (continue, until, finish, next, step N) unless
// --max-steps says otherwise.
inline constexpr std::uint64_t kDefaultMaxSteps = 1000000;
// --max-steps none: runs have no limit.
inline constexpr std::uint64_t kNoStepLimit = UINT64_MAX;
// Breakpoints and watchpoints that can be set at once (each step looks at
// every one of them).
inline constexpr std::size_t kMaxPoints = 1000;
// Counts that step, next and reverse-step accept.
inline constexpr std::uint64_t kMaxCount = 1000000000;
// Calls that bt can show: as many return addresses as the stack can hold.
inline constexpr std::size_t kMaxFrames = 256;

struct SessionOptions {
    std::uint64_t maxSteps = kDefaultMaxSteps;  // 0: no step at all; kNoStepLimit: no limit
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
// The full name of a command from any of its spellings ("si", "B",
// "cont"), or "" for none.
std::string canonicalCommand(std::string_view word);
// The command whose full name is nearest to `word`, or "" when none is near.
std::string nearestCommand(std::string_view word);

class Session {
public:
    explicit Session(Program program, SessionOptions options = {});

    // What the prompt shows before the first command: the program and where
    // the machine starts.
    void writeStart(TextSink& out) const;
    // One command line. An empty line (nothing but spaces and tabs) repeats
    // the last command, when that one succeeded.
    void execute(std::string_view line, TextSink& out);
    std::string execute(std::string_view line);

    bool quitRequested() const { return quit_; }
    // The last command said what was wrong with it and changed nothing.
    bool lastCommandRefused() const { return refused_; }
    const ProcessorState& machine() const { return cpu_; }
    std::uint64_t steps() const { return steps_; }

private:
    enum class Halt : std::uint8_t { kNone, kUnimplemented };

    // A CALL that has not had its RET: where it was and the stack slot that
    // holds its return address.
    struct Frame {
        std::uint8_t call = 0;
        std::uint8_t slot = 0;
    };

    struct Snapshot {
        ProcessorState cpu;
        std::size_t inputNext[kPortCount] = {};
        std::uint64_t steps = 0;
        int callDepth = 0;
        Halt halt = Halt::kNone;
        // What the step after this snapshot did to frames_: +1 pushed one,
        // -1 popped `frame`, 0 nothing.
        std::int8_t frameChange = 0;
        Frame frame;
    };

    enum class PointKind : std::uint8_t { kBreak, kWatchMemory, kWatchPort, kWatchRegister };
    struct Point {
        int number = 0;
        PointKind kind = PointKind::kBreak;
        std::uint8_t where = 0;   // address, port or register index (registers.h)
        std::string given;        // how the command named it ("#LOOP", ":12"), or ""
        bool enabled = true;
        bool temporary = false;   // tbreak: deleted when it stops a run
    };

    // An expression of print and display: a register or flag, a label or
    // variable, or the byte at an address.
    struct Expression {
        enum class Kind : std::uint8_t { kRegister, kSymbol, kByte } kind = Kind::kRegister;
        int index = 0;            // kRegister: registers.h; kSymbol: value
        std::uint8_t address = 0;
        std::string text;         // as it is shown: "R0", "$TABLE", "mem 002 (#LOOP)"
    };
    struct Display {
        int number = 0;
        Expression expression;
    };

    // What one step of a run, or a whole CALL up to its RET, changed.
    struct Unit {
        ProcessorState before;
        std::uint64_t firstStep = 0;
        std::uint16_t portsWritten = 0;  // bit p: the unit wrote port p
    };

    // What a run is after.
    enum class Goal : std::uint8_t { kCount, kFree, kAddress, kReturn };
    enum class Back : std::uint8_t { kStep, kNext, kFinish, kContinue };
    struct Run {
        Goal goal = Goal::kCount;
        std::uint64_t count = 1;   // kCount: steps to take
        bool over = false;         // kCount: a CALL and everything up to its RET count as one step (next)
        std::uint8_t address = 0;  // kAddress: stop when PC gets here
        int depth = 0;             // kReturn: stop when the call depth drops below this
    };

    // commands.cpp
    void dispatch(const std::vector<std::string_view>& words, TextSink& out);
    // Writes an error message: the command changed nothing, and an empty
    // line will not repeat it.
    void refuse(TextSink& out, const std::string& message) const;
    void cmdStep(const std::vector<std::string_view>& words, TextSink& out);
    void cmdNext(const std::vector<std::string_view>& words, TextSink& out);
    void cmdUntil(const std::vector<std::string_view>& words, TextSink& out);
    void cmdFinish(TextSink& out);
    void cmdReverse(Back back, const std::vector<std::string_view>& words, TextSink& out);
    void cmdBreak(const std::vector<std::string_view>& words, bool temporary, TextSink& out);
    void cmdWatch(const std::vector<std::string_view>& words, TextSink& out);
    void cmdDelete(const std::vector<std::string_view>& words, TextSink& out);
    void cmdEnable(const std::vector<std::string_view>& words, bool enable, TextSink& out);
    void cmdPrint(const std::vector<std::string_view>& words, TextSink& out);
    void cmdExamine(const std::vector<std::string_view>& words, TextSink& out);
    void cmdDisplay(const std::vector<std::string_view>& words, TextSink& out);
    void cmdUndisplay(const std::vector<std::string_view>& words, TextSink& out);
    void cmdRun(const std::vector<std::string_view>& words, TextSink& out);
    void cmdInfo(const std::vector<std::string_view>& words, TextSink& out);
    void cmdSet(const std::vector<std::string_view>& words, TextSink& out);
    void cmdInput(const std::vector<std::string_view>& words, TextSink& out);
    void cmdTrace(const std::vector<std::string_view>& words, TextSink& out);
    void cmdRestart(TextSink& out);
    // Resolves an address word: a number, #LABEL or :LINE. False after an
    // error message.
    bool resolveAddress(std::string_view word, std::uint8_t& address, TextSink& out) const;
    // The label or variable `word` names ("#LOOP", "$x"), or nullptr after
    // an error message.
    const ProgramSymbol* findSymbol(std::string_view word, TextSink& out) const;
    bool pointsNamed(const std::vector<std::string_view>& words, std::vector<int>& numbers, TextSink& out) const;
    // False, after saying so, when no more breakpoints or watchpoints fit.
    bool roomForPoint(TextSink& out) const;
    // Reads an expression of print and display. False after an error message.
    bool parseExpression(std::string_view word, Expression& e, TextSink& out) const;
    // "R0 = 005  0x05  00000101" and the like, with the machine as it is now.
    std::string expressionValue(const Expression& e) const;

    // views.cpp
    void writeRegisters(TextSink& out) const;
    void writeMemory(const std::vector<std::string_view>& words, TextSink& out) const;
    void writePorts(TextSink& out) const;
    void writeStack(TextSink& out) const;
    void writeList(const std::vector<std::string_view>& words, TextSink& out) const;
    void writeBreakpoints(TextSink& out) const;
    void writeHelp(const std::vector<std::string_view>& words, TextSink& out) const;
    void writeWhere(TextSink& out) const;
    // Where the machine stopped, then every display.
    void writeStop(TextSink& out) const;
    void writeDisplays(TextSink& out) const;
    void writeBacktrace(TextSink& out) const;
    void writeExamine(int from, int count, TextSink& out) const;
    // "AAA  TEXT" of the instruction at `address` of `memory`, with its source line.
    std::string instructionLine(const std::uint8_t* memory, int address) const;

    // session.cpp
    void powerOnMachine();
    void run(const Run& run, TextSink& out);
    bool takeStep(simulator::StepResult& result, TextSink& out);
    void pushSnapshot();
    bool popSnapshot();
    // The step just taken, as a snapshot of the machine before it.
    const Snapshot& lastSnapshot() const;
    void writeChanges(const Unit& unit, const simulator::StepResult& result, TextSink& out) const;
    void bindInputs();

    Program program_;
    SessionOptions options_;
    ProcessorState cpu_;
    std::vector<std::uint8_t> inputValues_[kPortCount];
    PortInputs inputs_;
    std::vector<Snapshot> ring_;  // up to kHistorySteps slots, grown as steps are taken
    std::size_t ringNext_ = 0;    // slot of the next snapshot
    std::size_t ringCount_ = 0;   // snapshots held
    std::uint64_t steps_ = 0;     // steps since the start
    int callDepth_ = 0;           // CALLs run minus RETs run since the start
    std::vector<Frame> frames_;   // the calls not yet returned from, the outermost first (at most kMaxFrames)
    Halt halt_ = Halt::kNone;
    std::vector<Point> points_;
    int nextPoint_ = 1;
    std::vector<Display> displays_;
    int nextDisplay_ = 1;
    bool trace_ = false;
    bool quit_ = false;
    std::string last_;            // the last command line that succeeded, or ""
    mutable bool refused_ = false;  // the command being run has refused
};

}  // namespace zorvi::debugger

// The page's machine: one ZORVI machine in static storage, driven from
// JavaScript through the extern "C" functions below. It runs on the
// simulator core (zorvi::simulator::step) and writes the trace with the
// core's texts, so the trace pane holds what zorvi prints for the same run.
//
// Step back. A copy of the whole machine per instruction would cost more
// than the instruction itself, so the machine keeps a keyframe (a copy of
// the state, taken before the step) every kKeyframeEvery steps, and also
// whenever the conditions of the run change (the trace switched on or off,
// an input set). Between two keyframes the conditions are the same, and a
// step is a pure function of the state and the inputs, so replaying from
// the nearest keyframe before a step gives back exactly the machine, and
// the trace length, that the run had there.
//
// Nothing here allocates while the machine runs: the trace, the keyframes
// and the breakpoints are fixed-size static arrays.
//
// With the trace off the machine runs in a loop of its own (runUntraced):
// the registers in locals for the length of a stretch between two
// keyframes, each code's instruction compiled into its own case, and the
// checks that a run may not need (breakpoints, the step-over target) left
// out of the loop when it does not need them. It ends where the step loop
// would end, with the same machine.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cycle_step.h"
#include "zorvi/disassembler.h"
#include "zorvi/simulator.h"

namespace {

using zorvi::ProcessorState;
namespace sim = zorvi::simulator;

// What zw_run answers.
enum RunEnd : int {
    kBudget = 0,         // the budget of steps ran out
    kStop = 1,           // the machine met STOP
    kUnimplemented = 2,  // the machine met a code that is no instruction
    kBreakpoint = 3,     // PC stands on a breakpoint; the instruction there has not run
    kPause = 4,          // the last instruction asks for a pause (WAIT, NOP): zw_last_pause() ms
    kReached = 5,        // the step-over target was reached
    kEnded = 6,          // the machine had already stopped; nothing ran
};

constexpr std::int64_t kKeyframeEvery = 1024;
// Replaying at most 1,023 steps costs little (under 0.1 ms with the trace),
// and a copy of the machine every 1,024 steps costs the untraced loop little.
constexpr int kKeyframeCount = 512;  // about 500,000 steps back, at least 10,000 even with many forced ones

struct Conditions {
    bool traceOn = true;
    std::uint16_t connected = 0;  // bit p: IN from port p reads inputValue[p]
    std::uint8_t inputValue[zorvi::kPortCount] = {};
};

struct Keyframe {
    std::int64_t step = 0;      // steps run before this state
    std::int64_t traceEnd = 0;  // absolute length of the trace at this state
    int ended = 0;              // 0, kStop or kUnimplemented
    Conditions conditions;
    ProcessorState cpu;
};

// The trace: absolute byte offsets, of which the last part is kept in
// `trace` (traceBase is the offset of trace[0]).
constexpr std::size_t kTraceCapacity = 16u << 20;
constexpr std::size_t kTraceKeep = 8u << 20;

struct Machine {
    ProcessorState cpu;
    std::uint8_t image[zorvi::kMemorySize] = {};
    std::size_t imageSize = 0;
    std::int64_t steps = 0;
    int ended = 0;
    int lastPause = 0;
    Conditions conditions;
    zorvi::PortInputs inputs;
    std::uint8_t breakpoints[zorvi::kMemorySize] = {};
    int stopAtPc = -1;  // step over: stop when PC and SP come back to these
    int stopAtSp = -1;
    Keyframe keyframes[kKeyframeCount];
    int newest = -1;  // index of the newest keyframe
    int keyframeCount = 0;
    std::int64_t traceBase = 0;
    std::size_t traceLen = 0;
    char trace[kTraceCapacity];
};

Machine m;

// A view of a machine for the page, filled by zw_view. The page reads it
// at the offsets named in VIEW in page/app.js.
struct View {
    std::uint8_t memory[256];  // 0
    std::uint8_t reg[4];       // 256: R0 to R3
    std::uint8_t pc;           // 260
    std::uint8_t sp;           // 261
    std::uint8_t rs;           // 262
    std::uint8_t rsi;          // 263
    std::uint8_t ports[10];    // 264
    std::uint8_t op;           // 274
    std::uint8_t op2;          // 275
};
static_assert(sizeof(View) == 276, "the page reads the view at fixed offsets");
View views[2];

// A text handed to the page (disassembly, assembler output).
constexpr std::size_t kTextCapacity = 1u << 16;
char text[kTextCapacity];
std::size_t textLen = 0;

void setText(const char* bytes, std::size_t len) {
    textLen = len < kTextCapacity ? len : kTextCapacity;
    std::memcpy(text, bytes, textLen);
}

std::int64_t traceEnd() { return m.traceBase + static_cast<std::int64_t>(m.traceLen); }

// Room for one more step text, dropping the oldest part of the trace (up
// to a line start) when the buffer is full.
void makeTraceRoom() {
    if (m.traceLen + sim::kTextRoom <= kTraceCapacity) return;
    std::size_t cut = m.traceLen - kTraceKeep;
    while (cut < m.traceLen && m.trace[cut - 1] != '\n') ++cut;
    std::memmove(m.trace, m.trace + cut, m.traceLen - cut);
    m.traceLen -= cut;
    m.traceBase += static_cast<std::int64_t>(cut);
}

void appendTrace(const char* bytes, std::size_t len) {
    makeTraceRoom();
    std::memcpy(m.trace + m.traceLen, bytes, len);
    m.traceLen += len;
}

// The trace back to an absolute length (what was dropped stays dropped).
void truncateTrace(std::int64_t end) {
    if (end <= m.traceBase) {
        m.traceBase = end;
        m.traceLen = 0;
    } else if (end < traceEnd()) {
        m.traceLen = static_cast<std::size_t>(end - m.traceBase);
    }
}

// Each connected port offers its value to the next IN; after an IN the
// offer is made again, so IN always reads the input as it is set.
void armInputs(zorvi::PortInputs& inputs, const Conditions& c) {
    for (int p = 0; p < zorvi::kPortCount; ++p) {
        inputs.port[p].values = &c.inputValue[p];
        inputs.port[p].count = (c.connected >> p) & 1u;
        inputs.port[p].next = 0;
    }
}

// The two codes that read a port: IN (R1),R0 and IN N.
constexpr std::uint8_t kCodeInR1 = 174;
constexpr std::uint8_t kCodeInN = 205;
// The two that pause: NOP (1 ms) and WAIT n (n ms).
constexpr std::uint8_t kCodeNop = 169;
constexpr std::uint8_t kCodeWait = 220;

void rearmAfterIn(const sim::StepResult& r, zorvi::PortInputs& inputs, const Conditions& c) {
    if (r.code == kCodeInR1 || r.code == kCodeInN) armInputs(inputs, c);
}

void saveKeyframe() {
    if (m.keyframeCount > 0 && m.keyframes[m.newest].step == m.steps) {
        // Same step: the newer conditions replace the older ones.
    } else {
        m.newest = (m.newest + 1) % kKeyframeCount;
        if (m.keyframeCount < kKeyframeCount) ++m.keyframeCount;
    }
    Keyframe& k = m.keyframes[m.newest];
    k.step = m.steps;
    k.traceEnd = traceEnd();
    k.ended = m.ended;
    k.conditions = m.conditions;
    k.cpu = m.cpu;
}

int oldestIndex() { return (m.newest - m.keyframeCount + 1 + kKeyframeCount) % kKeyframeCount; }

// The newest keyframe at or before `step` (there is always one while
// step >= the oldest keyframe's step).
const Keyframe* keyframeAtOrBefore(std::int64_t step) {
    for (int i = 0; i < m.keyframeCount; ++i) {
        const Keyframe& k = m.keyframes[(m.newest - i + kKeyframeCount) % kKeyframeCount];
        if (k.step <= step) return &k;
    }
    return nullptr;
}

int endOf(const sim::StepResult& r) {
    switch (r.end) {
        case sim::StepEnd::kStop: return kStop;
        case sim::StepEnd::kUnimplemented: return kUnimplemented;
        case sim::StepEnd::kExecuted: break;
    }
    return 0;
}

// The machine of keyframe k, run on to `target` steps, into `cpu`; the
// trace length there into `end` and the end state into `ended`.
void replay(const Keyframe& k, std::int64_t target, ProcessorState& cpu, std::int64_t& end, int& ended) {
    cpu = k.cpu;
    end = k.traceEnd;
    ended = k.ended;
    zorvi::PortInputs inputs;
    armInputs(inputs, k.conditions);
    char scratch[sim::kTextRoom];
    for (std::int64_t s = k.step; s < target && ended == 0; ++s) {
        const sim::StepResult r = sim::step(cpu, &inputs);
        rearmAfterIn(r, inputs, k.conditions);
        if (k.conditions.traceOn) end += static_cast<std::int64_t>(sim::writeStepText(r, cpu, scratch, sizeof scratch));
        ended = endOf(r);
    }
}

void fillView(View& v, const ProcessorState& cpu) {
    std::memcpy(v.memory, cpu.memoria, sizeof v.memory);
    std::memcpy(v.reg, cpu.REG, sizeof v.reg);
    v.pc = cpu.xPC;
    v.sp = cpu.xSP;
    v.rs = cpu.xRS;
    v.rsi = cpu.xRSI;
    std::memcpy(v.ports, cpu.puertos, sizeof v.ports);
    v.op = cpu.op;
    v.op2 = cpu.op2;
}

void restart() {
    sim::powerOn(m.cpu, m.image, m.imageSize);
    m.steps = 0;
    m.ended = 0;
    m.lastPause = 0;
    m.stopAtPc = m.stopAtSp = -1;
    m.traceBase = 0;
    m.traceLen = 0;
    char start[sim::kTextRoom];
    appendTrace(start, sim::writeStartText(m.cpu, start, sizeof start));
    armInputs(m.inputs, m.conditions);
    m.keyframeCount = 0;
    m.newest = -1;
    saveKeyframe();
}


// The machine as cycle::executeCode sees it, held in locals while
// runUntraced runs (nothing aliases them, unlike the fields of a
// ProcessorState beside the memory that every store may hit). The ports
// stay in the machine.
struct UntracedView {
    std::uint8_t R[4];
    std::uint8_t* M;
    std::uint8_t pc, sp, rs, rsi, ri, re;
    std::int32_t tmpC;
    ProcessorState* cpu;
    zorvi::PortInputs* inputs;
    int pauseMs;

    ZORVI_INLINE std::uint8_t in(std::uint8_t port) {
        sim::cycle::feedInput(*cpu, inputs, port);
        return zorvi::exeIN(*cpu, port);
    }
    ZORVI_INLINE void out(std::uint8_t port, std::uint8_t value) { zorvi::exeOUT(*cpu, port, value); }
    ZORVI_INLINE void pause(int ms) { pauseMs = ms; }
};

UntracedView loadView(ProcessorState& cpu) {
    return UntracedView{{cpu.REG[0], cpu.REG[1], cpu.REG[2], cpu.REG[3]},
                        cpu.memoria, cpu.xPC, cpu.xSP, cpu.xRS, cpu.xRSI, cpu.xRI, cpu.xRE, cpu.tmpC,
                        &cpu, &m.inputs, 0};
}

void storeView(const UntracedView& v, ProcessorState& cpu) {
    for (int r = 0; r < 4; ++r) cpu.REG[r] = v.R[r];
    cpu.xPC = v.pc;
    cpu.xSP = v.sp;
    cpu.xRS = v.rs;
    cpu.xRSI = v.rsi;
    cpu.xRI = v.ri;
    cpu.xRE = v.re;
    cpu.tmpC = v.tmpC;
}

bool anyBreakpoint() {
    for (std::uint8_t b : m.breakpoints)
        if (b != 0) return true;
    return false;
}

// zw_run with the trace off: the same steps, ends and keyframes as the
// traced loop in zw_run, without a trace.
template <bool kBreakpoints, bool kStepOver>
int runUntraced(int budget, int fromBreakpoint) {
    ProcessorState& cpu = m.cpu;
    std::uint8_t* const M = cpu.memoria;
    const std::uint8_t* const breakpoints = m.breakpoints;
    const int stopAtPc = m.stopAtPc;
    const int stopAtSp = m.stopAtSp;
    const std::int64_t start = m.steps;
    UntracedView v = loadView(cpu);
    std::uint8_t op = cpu.op;
    std::uint8_t op2 = cpu.op2;
    int result = kBudget;
    int i = 0;  // steps run by this call; the machine is at step start + i
    while (i < budget) {
        const std::int64_t intoStretch = (start + i) & (kKeyframeEvery - 1);
        if (intoStretch == 0) {
            storeView(v, cpu);
            cpu.op = op;
            cpu.op2 = op2;
            m.steps = start + i;
            saveKeyframe();
        }
        // The steps up to the next keyframe, or to the end of the budget.
        const std::int64_t toKeyframe = kKeyframeEvery - intoStretch;
        const int stretchEnd = budget - i < toKeyframe ? budget : i + static_cast<int>(toKeyframe);
        for (; i < stretchEnd; ++i) {
            if (kBreakpoints && breakpoints[v.pc] != 0 && (i > 0 || fromBreakpoint == 0)) {
                result = kBreakpoint;
                goto done;
            }
            // op := the code; STOP ends the run with PC on it; any other
            // code moves PC past its bytes (a two-byte code past its
            // operand, which goes to op2) and runs, or ends the run when it
            // is no instruction.
            switch (M[v.pc]) {
#define ZORVI_UNTRACED_CASE(c)                                                               \
    case c: {                                                                                \
        op = c;                                                                              \
        if constexpr (c == zorvi::kCodeStop) {                                               \
            ++i;                                                                             \
            result = m.ended = kStop;                                                        \
            goto done;                                                                       \
        } else {                                                                             \
            std::uint8_t n = 0;                                                              \
            if constexpr (c >= zorvi::kFirstTwoByteCode) {                                   \
                op2 = n = M[static_cast<std::uint8_t>(v.pc + 1)];                            \
                v.pc = static_cast<std::uint8_t>(v.pc + 2);                                  \
            } else {                                                                         \
                v.pc = static_cast<std::uint8_t>(v.pc + 1);                                  \
            }                                                                                \
            if (!sim::cycle::executeCode<c>(v, n)) {                                         \
                ++i;                                                                         \
                result = m.ended = kUnimplemented;                                           \
                goto done;                                                                   \
            }                                                                                \
            if constexpr (c == kCodeInR1 || c == kCodeInN) armInputs(m.inputs, m.conditions); \
            if constexpr (c == kCodeNop || c == kCodeWait) {                                 \
                if (v.pauseMs > 0) {                                                         \
                    ++i;                                                                     \
                    m.lastPause = v.pauseMs;                                                 \
                    v.pauseMs = 0;                                                           \
                    result = kPause;                                                         \
                    goto done;                                                               \
                }                                                                            \
            }                                                                                \
        }                                                                                    \
        break;                                                                               \
    }
                ZORVI_EACH_CODE(ZORVI_UNTRACED_CASE)
#undef ZORVI_UNTRACED_CASE
            }
            if (kStepOver && v.pc == stopAtPc && v.sp == stopAtSp) {
                ++i;
                result = kReached;
                goto done;
            }
        }
    }
done:
    storeView(v, cpu);
    cpu.op = op;
    cpu.op2 = op2;
    m.steps = start + i;
    return result;
}

}  // namespace

// The text buffer, for the page's assembler too.
void zorviWebSetText(const char* bytes, std::size_t len) { setText(bytes, len); }

extern "C" {

// The 256 bytes the page writes an image into before zw_load.
EMSCRIPTEN_KEEPALIVE std::uint8_t* zw_image_buffer() { return m.image; }

// Powers the machine on with the first `size` bytes of the image buffer
// (the machine loads at most 255 of them) and starts a new trace.
EMSCRIPTEN_KEEPALIVE void zw_load(int size) {
    m.imageSize = size < 0 ? 0 : (size > zorvi::kMemorySize ? zorvi::kMemorySize : static_cast<std::size_t>(size));
    restart();
}

EMSCRIPTEN_KEEPALIVE void zw_reset() { restart(); }

// Runs at most `budget` steps. With `fromBreakpoint` set, a breakpoint at
// the current PC does not hold the first step (continuing from it).
EMSCRIPTEN_KEEPALIVE int zw_run(int budget, int fromBreakpoint) {
    if (m.ended != 0) return kEnded;
    const bool traceOn = m.conditions.traceOn;
    const bool stepOver = m.stopAtPc >= 0;
    if (!traceOn) {
        const bool breakpoints = anyBreakpoint();
        if (breakpoints) return stepOver ? runUntraced<true, true>(budget, fromBreakpoint)
                                         : runUntraced<true, false>(budget, fromBreakpoint);
        return stepOver ? runUntraced<false, true>(budget, fromBreakpoint)
                        : runUntraced<false, false>(budget, fromBreakpoint);
    }
    for (int i = 0; i < budget; ++i) {
        if (m.breakpoints[m.cpu.xPC] != 0 && (i > 0 || fromBreakpoint == 0)) return kBreakpoint;
        if ((m.steps & (kKeyframeEvery - 1)) == 0) saveKeyframe();
        const sim::StepResult r = sim::step(m.cpu, &m.inputs);
        ++m.steps;
        rearmAfterIn(r, m.inputs, m.conditions);
        if (traceOn) {
            makeTraceRoom();
            m.traceLen += sim::writeStepText(r, m.cpu, m.trace + m.traceLen, sim::kTextRoom);
        }
        if (r.end != sim::StepEnd::kExecuted) {
            m.ended = endOf(r);
            return m.ended;
        }
        if (r.pauseMs > 0) {
            m.lastPause = r.pauseMs;
            return kPause;
        }
        if (stepOver && m.cpu.xPC == m.stopAtPc && m.cpu.xSP == m.stopAtSp) return kReached;
    }
    return kBudget;
}

EMSCRIPTEN_KEEPALIVE int zw_last_pause() { return m.lastPause; }
EMSCRIPTEN_KEEPALIVE double zw_steps() { return static_cast<double>(m.steps); }
EMSCRIPTEN_KEEPALIVE int zw_ended() { return m.ended; }

// Step over: zw_run also ends when PC is `pc` with SP at `sp`; -1 clears it.
EMSCRIPTEN_KEEPALIVE void zw_set_stop_at(int pc, int sp) {
    m.stopAtPc = pc;
    m.stopAtSp = sp;
}

// How many steps back can be undone now.
EMSCRIPTEN_KEEPALIVE double zw_history_depth() {
    if (m.keyframeCount == 0) return 0;
    return static_cast<double>(m.steps - m.keyframes[oldestIndex()].step);
}

// Undoes the last `count` steps (as many as the history holds); returns how
// many were undone. Registers, memory, ports and the trace are as they were.
EMSCRIPTEN_KEEPALIVE int zw_step_back(int count) {
    const std::int64_t depth = static_cast<std::int64_t>(zw_history_depth());
    const std::int64_t undo = count < 0 ? 0 : (count > depth ? depth : count);
    if (undo == 0) return 0;
    const std::int64_t target = m.steps - undo;
    const Keyframe* k = keyframeAtOrBefore(target);
    if (k == nullptr) return 0;
    std::int64_t end = 0;
    int ended = 0;
    replay(*k, target, m.cpu, end, ended);
    m.steps = target;
    m.ended = ended;
    truncateTrace(end);
    while (m.keyframeCount > 0 && m.keyframes[m.newest].step > target) {
        m.newest = (m.newest - 1 + kKeyframeCount) % kKeyframeCount;
        --m.keyframeCount;
    }
    // From here on the run goes on under the conditions set now.
    saveKeyframe();
    armInputs(m.inputs, m.conditions);
    return static_cast<int>(undo);
}

// Fills the view of the machine now (which 0) or before its last step
// (which 1; the machine now when no step has run) and returns it.
EMSCRIPTEN_KEEPALIVE View* zw_view(int which) {
    View& v = views[which == 1 ? 1 : 0];
    if (which != 1 || m.steps == 0) {
        fillView(v, m.cpu);
        return &v;
    }
    const Keyframe* k = keyframeAtOrBefore(m.steps - 1);
    if (k == nullptr) {
        fillView(v, m.cpu);
        return &v;
    }
    ProcessorState before;
    std::int64_t end = 0;
    int ended = 0;
    replay(*k, m.steps - 1, before, end, ended);
    fillView(v, before);
    return &v;
}

// One byte per code address; a non-zero byte holds zw_run before that address.
EMSCRIPTEN_KEEPALIVE std::uint8_t* zw_breakpoints() { return m.breakpoints; }

// The trace from here on (or not).
EMSCRIPTEN_KEEPALIVE void zw_set_trace(int on) {
    if (m.conditions.traceOn == (on != 0)) return;
    m.conditions.traceOn = on != 0;
    saveKeyframe();
}

// Port `port` as an input that IN reads (connected) with `value`, or as a
// plain port again.
EMSCRIPTEN_KEEPALIVE void zw_set_input(int port, int connected, int value) {
    if (port < 0 || port >= zorvi::kPortCount) return;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << port);
    m.conditions.connected = static_cast<std::uint16_t>(connected ? (m.conditions.connected | bit)
                                                                  : (m.conditions.connected & ~bit));
    m.conditions.inputValue[port] = static_cast<std::uint8_t>(value);
    armInputs(m.inputs, m.conditions);
    saveKeyframe();
}

// Memory cell `address` set to `value` by the page while the machine is
// paused; the keyframe taken here makes step back and the replays start
// from the edited memory.
EMSCRIPTEN_KEEPALIVE void zw_set_memory(int address, int value) {
    if (address < 0 || address >= static_cast<int>(zorvi::kMemorySize)) return;
    m.cpu.memoria[address] = static_cast<std::uint8_t>(value);
    saveKeyframe();
}

// The kept part of the trace: its bytes, their count, and the absolute
// offset of the first one (non-zero once the oldest part was dropped).
EMSCRIPTEN_KEEPALIVE const char* zw_trace_data() { return m.trace; }
EMSCRIPTEN_KEEPALIVE int zw_trace_length() { return static_cast<int>(m.traceLen); }
EMSCRIPTEN_KEEPALIVE double zw_trace_base() { return static_cast<double>(m.traceBase); }

// The listing that tralvo writes for the image buffer, into the text
// buffer; returns 1 when the walk covered the image (ended at STOP or past
// address 255), 0 when it met a code that is no instruction.
EMSCRIPTEN_KEEPALIVE int zw_disassemble() {
    const zorvi::disassembler::Listing listing = zorvi::disassembler::disassembleImage(m.image);
    setText(listing.file.data(), listing.file.size());
    return listing.complete ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* zw_text() { return text; }
EMSCRIPTEN_KEEPALIVE int zw_text_length() { return static_cast<int>(textLen); }

}  // extern "C"

// The simulator on a memory image, all in memory, each run bounded by a
// number of instructions. The image runs on the step core for up to 1000
// steps, each checked against the instruction set table, and zorvi's quiet
// loop must end those 1000 steps where the core does (for every other
// input counting, as --coverage does, cycles that add up to its steps). Over the first 64
// steps zorvi's traced run loop must agree with the core in every display
// mode: the same machine, the same end, the same pauses, and in mode 0 and
// in mode 1 (with a screen clearing that writes nothing) byte for byte the
// texts the core gives for those steps. Pauses are counted, never slept.
#include <cstdint>
#include <cstring>
#include <new>

#include "command_line.h"
#include "fuzz_support.h"
#include "instruction_set.h"
#include "run_loop.h"
#include "zorvi/simulator.h"

using fuzzsupport::fuzzFail;
namespace sim = zorvi::simulator;
using sim::ProcessorState;
using sim::RunEnd;
using sim::SimulatorRun;

namespace {

// Steps of the core. The run loop's runs, which make the texts and cost far
// more than the core's steps, stop after kTextSteps; the core alone goes on.
constexpr long long kMaxSteps = 1000;
constexpr long long kTextSteps = 64;
constexpr int kWait = 7;  // the "-t" value of the run loop's runs

// Where the core's run stood after a number of steps, or where it ended.
struct Mark {
    ProcessorState cpu;
    sim::StepEnd end = sim::StepEnd::kExecuted;  // kExecuted: the step limit was reached
    long long steps = 0;                         // steps that executed an instruction
    long long pauseMs = 0;                       // what they asked for
    std::size_t textLen = 0;                     // bytes of text up to here
};

// The console text the core gives for the first kTextSteps steps of a run,
// and where the run stood after them and at its end.
struct CoreRun {
    static constexpr std::size_t kRoom = (kTextSteps + 2) * sim::kTextRoom;
    char text[kRoom];
    Mark afterText;
    Mark atEnd;
};

bool sameMachine(const ProcessorState& a, const ProcessorState& b) {
    return std::memcmp(a.memoria, b.memoria, sizeof a.memoria) == 0 &&
           std::memcmp(a.REG, b.REG, sizeof a.REG) == 0 && a.xPC == b.xPC && a.xSP == b.xSP &&
           a.xRS == b.xRS && a.xRSI == b.xRSI && a.xRI == b.xRI && a.xRE == b.xRE &&
           std::memcmp(a.puertos, b.puertos, sizeof a.puertos) == 0 && a.op == b.op && a.op2 == b.op2 &&
           a.tmpC == b.tmpC;
}

// What a step is checked against: the fetch and the ports as they were, and
// for a step that runs no instruction (the last of a run) the whole machine.
struct Before {
    std::uint8_t pc = 0;
    std::uint8_t code = 0;
    std::uint8_t operand = 0;
    std::uint8_t puertos[sim::kPortCount] = {};
    std::uint8_t testPort = 0;
    bool whole = false;  // `machine` holds the whole machine
    ProcessorState machine;
};

void takeBefore(const ProcessorState& cpu, Before& b) {
    b.pc = cpu.xPC;
    b.code = cpu.memoria[b.pc];
    b.operand = cpu.memoria[static_cast<std::uint8_t>(b.pc + 1)];
    // Byte by byte: a call of memcpy costs more, under AddressSanitizer,
    // than ten checked stores (this runs for every step).
    for (int p = 0; p < sim::kPortCount; ++p) b.puertos[p] = cpu.puertos[p];
    b.testPort = cpu.testPort;
    // A whole copy costs more than the step; only a code that runs nothing
    // needs one, and it ends the run.
    const zorvi::CodeInfo& info = zorvi::codeInfo(b.code);
    b.whole = !info.isInstruction || b.code == zorvi::kCodeStop;
    if (b.whole) b.machine = cpu;
}

// What one step may change, by the table: a code that is no instruction
// moves PC past its bytes and sets op (and op2 for a two-byte code); STOP
// sets op only; an instruction that is no jump, call, RET or MOV R0->PC
// leaves PC after its bytes; only OUT writes a port, and only the one it
// reports; WAIT asks for its operand in milliseconds, NOP for 1, no other
// instruction for a pause.
void checkStep(const Before& before, const sim::StepResult& r, const ProcessorState& after) {
    if (r.pc != before.pc || r.code != before.code || r.operand != before.operand)
        fuzzFail("step reports another fetch than the machine's");
    const zorvi::CodeInfo& info = zorvi::codeInfo(r.code);
    if ((r.end == sim::StepEnd::kStop) != (r.code == zorvi::kCodeStop)) fuzzFail("STOP and step end disagree");
    if ((r.end == sim::StepEnd::kUnimplemented) != !info.isInstruction)
        fuzzFail("step end and the table disagree about a code");
    const std::uint8_t afterPc = static_cast<std::uint8_t>(before.pc + info.size);
    if (r.end != sim::StepEnd::kExecuted) {
        if (!before.whole) fuzzFail("a step that ran no instruction was not foreseen from the table");
        ProcessorState expected = before.machine;
        expected.op = r.code;
        if (r.end == sim::StepEnd::kUnimplemented) {
            expected.xPC = afterPc;
            if (info.size == 2) expected.op2 = r.operand;
        }
        if (!sameMachine(expected, after) || after.testPort != before.testPort)
            fuzzFail("a step that ran no instruction changed the machine");
        if (r.pauseMs != 0 || r.portWritten != -1) fuzzFail("a step that ran no instruction paused or wrote a port");
        return;
    }
    const bool movesPc = info.operandIsCodeAddress || r.code == 168 || r.code == 160;
    if (!movesPc && after.xPC != afterPc) fuzzFail("PC not after the instruction's bytes");
    const int pause = info.operand == zorvi::OperandKind::kMilliseconds ? r.operand : r.code == 169 ? 1 : 0;
    if (r.pauseMs != pause) fuzzFail("pause other than WAIT's operand or NOP's 1");
    const bool out = r.code == 175 || r.code == 206;
    if (r.portWritten < -1 || r.portWritten >= sim::kPortCount || (!out && r.portWritten != -1))
        fuzzFail("a port reported written by an instruction that writes none");
    // The ports after, but for the reported one, must be the ports before
    // (byte by byte, as in takeBefore).
    bool portsKept = true;
    for (int p = 0; p < sim::kPortCount; ++p)
        portsKept = portsKept && (p == r.portWritten || after.puertos[p] == before.puertos[p]);
    if (!portsKept) fuzzFail("an unreported port changed");
    if (r.portWritten >= 0 && after.testPort != 1) fuzzFail("a port write not marked for the port view");
}

void runCore(const std::uint8_t* data, std::size_t size, CoreRun& core) {
    Mark now;
    ProcessorState& cpu = now.cpu;
    sim::powerOn(cpu, data, size);
    if (size >= 256 && cpu.memoria[255] != 0) fuzzFail("address 255 was loaded from the image");
    for (std::uint8_t& r : cpu.REG) r = 0;
    now.textLen = sim::writeStartText(cpu, core.text, CoreRun::kRoom);
    bool textDone = false;
    static Before before;
    for (long long n = 0; n < kMaxSteps && now.end == sim::StepEnd::kExecuted; ++n) {
        takeBefore(cpu, before);
        const sim::StepResult r = sim::step(cpu);
        checkStep(before, r, cpu);
        if (!textDone) {
            const std::size_t wrote =
                sim::writeStepText(r, cpu, core.text + now.textLen, CoreRun::kRoom - now.textLen);
            if (wrote == sim::kTextRoom) fuzzFail("a step's text filled its whole room");
            now.textLen += wrote;
        }
        if (r.end == sim::StepEnd::kExecuted) {
            ++now.steps;
            now.pauseMs += r.pauseMs;
        } else {
            now.end = r.end;
        }
        if (!textDone && (n + 1 == kTextSteps || now.end != sim::StepEnd::kExecuted)) {
            core.afterText = now;
            textDone = true;
        }
    }
    core.atEnd = now;
}

// The run loop's output, compared as it leaves the buffer with the text
// expected of it; with none expected, only counted. The first `filler` bytes
// are the filler put in front (see runLoop) and are not compared.
struct Seen {
    const char* expect = nullptr;
    std::size_t expectLen = 0;
    std::size_t filler = 0;
    std::size_t bytes = 0;  // text bytes after the filler
    bool differs = false;
};

bool compareDrain(void* context, const char* bytes, std::size_t size) {
    Seen& seen = *static_cast<Seen*>(context);
    const std::size_t skip = seen.filler < size ? seen.filler : size;
    seen.filler -= skip;
    bytes += skip;
    size -= skip;
    if (seen.expect != nullptr && !seen.differs) {
        if (seen.bytes + size > seen.expectLen || std::memcmp(seen.expect + seen.bytes, bytes, size) != 0)
            seen.differs = true;
    }
    seen.bytes += size;
    return true;
}

long long pausedMs = 0;
void pauseHook(int milliseconds) {
    if (milliseconds <= 0 || milliseconds > 255) fuzzFail("pause outside 1 to 255 ms");
    pausedMs += milliseconds;
}

void clearHook(SimulatorRun&) {}

struct LoopRun {
    RunEnd end;
    Seen seen;
    unsigned long long steps;  // the run's count of instruction cycles
};

// A fresh run, its output going to a compareDrain on `result.seen`, pauses
// counted and clearing silent. The run is constructed in the same storage
// every time: it holds the whole output buffer, and a new allocation per run
// costs more in page faults than the run itself.
SimulatorRun& freshRun(LoopRun& result) {
    alignas(SimulatorRun) static unsigned char storage[sizeof(SimulatorRun)];
    static SimulatorRun* run = nullptr;
    if (run != nullptr) run->~SimulatorRun();
    // Default-initialised: the output buffer need not be zeroed first.
    run = new (storage) SimulatorRun;
    run->out.drain = compareDrain;
    run->out.context = &result.seen;
    run->sleepcp = pauseHook;
    run->clearScreen = clearHook;
    pausedMs = 0;
    return *run;
}

// One run of zorvi's traced run loop on the image for `maxSteps` cycles, in
// the mode `modeOption` names (mode 0 without one), after "-t 7". Leaves the
// machine in `machine`.
LoopRun runTraced(const std::uint8_t* data, std::size_t size, const char* modeOption, long long maxSteps,
                  const CoreRun* compareWith, ProcessorState& machine) {
    LoopRun result{};
    if (compareWith != nullptr) {
        result.seen.expect = compareWith->text;
        result.seen.expectLen = compareWith->afterText.textLen;
    }
    SimulatorRun& run = freshRun(result);
    const char* argv[] = {"zorvi", "image.bin", "-t", "7", modeOption};
    const int argc = modeOption != nullptr ? 5 : 4;
    sim::loadImage(run.cpu, data, size);
    sim::readOptions(run, argc, argv);
    // What "-t 7" printed is no part of the core's text.
    if (run.out.len != 9 || std::memcmp(run.out.data, "time=007\n", 9) != 0) fuzzFail("\"-t 7\" not echoed");
    // A short run's text would never fill the output buffer: a filler in
    // front of it, up to 4 KiB short of the buffer's end (by the input's
    // first byte), makes the run loop drain the buffer within its first
    // steps, at a point of the text that the input decides. The filler is
    // whatever the buffer holds from the run before; only its length counts.
    const std::size_t filler = run.out.capacity - (size > 0 ? data[0] : 0) * 16u - 1;
    run.out.len = filler;
    result.seen.filler = filler;
    sim::startRun(run);
    result.end = sim::runLoop(run, maxSteps);
    sim::flushOutput(run.out);
    if (run.out.failed) fuzzFail("a drain that never fails marked the output failed");
    result.steps = run.steps;
    machine = run.cpu;
    return result;
}

// One run of zorvi's quiet loop (--quiet) on the image for `maxSteps` cycles:
// it prints only how the run ended.
LoopRun runQuiet(const std::uint8_t* data, std::size_t size, const Mark& core, long long maxSteps,
                 ProcessorState& machine) {
    LoopRun result{};
    result.seen.expect = core.end == sim::StepEnd::kStop            ? "\n----STOP----\n"
                         : core.end == sim::StepEnd::kUnimplemented ? "ERROR ejecucion"
                                                                    : "";
    result.seen.expectLen = std::strlen(result.seen.expect);
    SimulatorRun& run = freshRun(result);
    run.quiet = true;
    // Every other input counts the cycles at each address (--coverage),
    // in the quiet loop's counting form; they must add up to its steps.
    run.countExecuted = size > 0 && (data[size - 1] & 1) != 0;
    sim::loadImage(run.cpu, data, size);
    sim::startRun(run);
    if (run.out.len != 0) fuzzFail("a quiet start printed something");
    result.end = sim::runQuietLoop(run, static_cast<unsigned long long>(maxSteps));
    sim::flushOutput(run.out);
    result.steps = run.steps;
    if (run.countExecuted) {
        unsigned long long counted = 0;
        for (std::uint64_t n : run.executed) counted += n;
        if (counted != run.steps) fuzzFail("the cycles counted at each address do not add up to the steps");
    }
    machine = run.cpu;
    return result;
}

void checkLoop(const Mark& core, const LoopRun& loop, const ProcessorState& machine, long long waitPerStep,
               const char* mode) {
    const RunEnd end = core.end == sim::StepEnd::kStop            ? RunEnd::kStop
                       : core.end == sim::StepEnd::kUnimplemented ? RunEnd::kUnimplemented
                                                                  : RunEnd::kStepLimit;
    if (loop.end != end) fuzzFail(mode);
    if (!sameMachine(core.cpu, machine)) fuzzFail(mode);
    if (pausedMs != core.pauseMs + waitPerStep * core.steps) fuzzFail(mode);
    // Cycles: every executed instruction, and the STOP or code that ended the run.
    if (loop.steps != static_cast<unsigned long long>(core.steps) + (end == RunEnd::kStepLimit ? 0 : 1))
        fuzzFail(mode);
    if (loop.seen.expect != nullptr && (loop.seen.differs || loop.seen.bytes != loop.seen.expectLen))
        fuzzFail(mode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CoreRun core;
    runCore(data, size, core);

    ProcessorState machine;
    const LoopRun plain = runTraced(data, size, nullptr, kTextSteps, &core, machine);
    checkLoop(core.afterText, plain, machine, kWait, "mode 0 run loop and step core disagree");
    const LoopRun cleared = runTraced(data, size, "-p1", kTextSteps, &core, machine);
    checkLoop(core.afterText, cleared, machine, kWait, "mode 1 with a silent clearing and step core disagree");
    const LoopRun ports = runTraced(data, size, "-p2", kTextSteps, nullptr, machine);
    checkLoop(core.afterText, ports, machine, kWait, "mode 2 run loop and step core disagree");
    const LoopRun quiet = runQuiet(data, size, core.atEnd, kMaxSteps, machine);
    checkLoop(core.atEnd, quiet, machine, 0, "quiet loop and step core disagree");
    return 0;
}

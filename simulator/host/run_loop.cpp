#include "run_loop.h"

#include "cycle_step.h"
#include "display.h"
#include "display_pieces.h"
#include "zorvi/simulator.h"

namespace zorvi::simulator {

namespace {

// The trace loop without any output, for quiet runs that pause after every
// instruction ("-t" without --no-wait).
constexpr int kQuietMode = -1;

// The run loop for one display mode (anything but 1, 2 and kQuietMode is
// mode 0), so that the mode costs nothing per instruction.
template <int Mode>
RunEnd runLoopInMode(SimulatorRun& run, unsigned long long maxSteps) {
    ProcessorState& cpu = run.cpu;
    Output& out = run.out;
    // The options do not change during a run.
    const int pause = run.noWait ? 0 : run.timeWait;
    const bool waits = !run.noWait;
    const bool interactive = run.interactive;
    const SleepFn sleepcp = run.sleepcp;
    PortWriteLog* const log = run.logWrites ? &run.writes : nullptr;
    std::uint64_t* const executed = run.countExecuted ? run.executed : nullptr;
    // On a terminal the buffer holds only the unfinished line from here on:
    // every display ends a line and is handed on at once.
    if (interactive) flushCompleteLines(out);
    // The end of the buffered output is kept in a local for the loop: every
    // byte the loop stores could alias out.len, which would otherwise be
    // reloaded and stored for every piece. out.len is brought up to date
    // (commit) before anything else looks at the output, and read back
    // (resume) afterwards.
    char* p = out.data + out.len;
    // So is the program counter: cpu.xPC is stored after every instruction
    // for the displays, but never read back.
    std::uint8_t pc = cpu.xPC;
    auto commit = [&] { out.len = static_cast<std::size_t>(p - out.data); };
    auto resume = [&] { p = out.data + out.len; };
    // Room for one trace entry and a full display.
    char* const roomLeft = out.data + out.capacity - (cycle::kTraceRoom + show::kFullDisplayRoom);
    unsigned long long cycles = 0;
    RunEnd end = RunEnd::kStepLimit;
    while (cycles < maxSteps) {
        if (p > roomLeft) {
            commit();
            flushOutput(out);
            resume();
            // An output that can no longer be written ends the run: an
            // endless program would otherwise never stop.
            if (out.failed) {
                end = RunEnd::kOutputFailed;
                break;
            }
        }
        ++cycles;
        if (executed != nullptr) ++executed[pc];
        cycle::Fetch f;
        if (!cycle::fetch(cpu, pc, f)) {
            end = RunEnd::kStop;
            break;
        }
        if constexpr (Mode != kQuietMode) p = cycle::writeTrace(p, f);
        cycle::CpuView view(cpu, pc, run.inputs);
        const bool executed = cycle::execute(view, f.code, f.n);
        cpu.xPC = pc;
        if (log != nullptr && view.portWritten >= 0)
            logPortWrite(*log, cycles, static_cast<std::uint8_t>(view.portWritten), cpu.puertos[view.portWritten]);
        // WAIT and NOP pause before their display, as the instruction runs.
        if (view.pauseMs > 0 && waits) sleepcp(view.pauseMs);
        if (!executed) {
            end = RunEnd::kUnimplemented;
            break;
        }
        if constexpr (Mode == 1 || Mode == 2) {
            if (Mode == 1 || cpu.testPort == 1) {
                commit();
                showDisplay(run);
                resume();
                if (out.failed) {
                    end = RunEnd::kOutputFailed;
                    break;
                }
            } else if (Mode == 2 && interactive &&
                       static_cast<std::size_t>(p - out.data) >= kTerminalLineBuffer) {
                // The trace texts between port views run together on one
                // line; on a terminal it shows in pieces as it grows.
                commit();
                flushOutput(out);
                resume();
                if (out.failed) {
                    end = RunEnd::kOutputFailed;
                    break;
                }
            }
        } else if constexpr (Mode != kQuietMode) {
            p = show::writeFullDisplay(p, cpu);
            if (interactive) {
                commit();
                flushCompleteLines(out);
                resume();
                if (out.failed) {
                    end = RunEnd::kOutputFailed;
                    break;
                }
            }
        }
        if (pause > 0) {
            commit();
            if (interactive) flushCompleteLines(out);
            sleepcp(pause);
            resume();
            if (out.failed) {
                end = RunEnd::kOutputFailed;
                break;
            }
        }
    }
    commit();
    putEndText(out, end);
    run.steps += cycles;
    return end;
}

}  // namespace

void putEndText(Output& out, RunEnd end) {
    if (end == RunEnd::kStop) putText(out, show::kStopText);
    if (end == RunEnd::kUnimplemented) putText(out, show::kNotImplementedEnd);
}

void showDisplay(SimulatorRun& run) {
    ProcessorState& cpu = run.cpu;
    switch (run.tipePrint) {
        case 2:
            if (cpu.testPort != 1) return;
            run.clearScreen(run);
            portView(cpu, run.out);
            cpu.testPort = 0;
            break;
        case 1:
            run.clearScreen(run);
            fullDisplay(cpu, run.out);
            break;
        default:
            fullDisplay(cpu, run.out);
            break;
    }
    if (run.interactive) flushCompleteLines(run.out);
}

void applyPresets(ProcessorState& cpu, const std::vector<Preset>& presets) {
    for (const Preset& p : presets) {
        switch (p.kind) {
            case Preset::Kind::kRegister:
                (p.target == kPresetSP ? cpu.xSP : cpu.REG[p.target]) = p.values[0];
                break;
            case Preset::Kind::kPort: cpu.puertos[p.target] = p.values[0]; break;
            case Preset::Kind::kFlag:
                if (p.values[0] != 0) cpu.xRS = static_cast<std::uint8_t>(cpu.xRS | p.target);
                else cpu.xRS = static_cast<std::uint8_t>(cpu.xRS & ~p.target);
                break;
            case Preset::Kind::kMemory:
                for (std::size_t k = 0; k < p.values.size(); ++k) cpu.memoria[p.target + k] = p.values[k];
                break;
        }
    }
}

void startRun(SimulatorRun& run, const std::vector<Preset>& presets) {
    for (std::uint8_t& r : run.cpu.REG) r = 0;
    if (run.countExecuted)
        for (std::uint64_t& n : run.executed) n = 0;
    applyPresets(run.cpu, presets);
    if (run.quiet) return;
    char* p = reserve(run.out, kTextRoom);
    run.out.len += writeStartText(run.cpu, p, kTextRoom);
}

RunEnd runLoop(SimulatorRun& run, long long maxSteps) {
    const unsigned long long limit = maxSteps < 0 ? ~0ull : static_cast<unsigned long long>(maxSteps);
    if (run.quiet) {
        // Without pauses after every instruction nothing slows the machine.
        if (run.noWait || run.timeWait <= 0) return runQuietLoop(run, limit);
        return runLoopInMode<kQuietMode>(run, limit);
    }
    switch (run.tipePrint) {
        case 1: return runLoopInMode<1>(run, limit);
        case 2: return runLoopInMode<2>(run, limit);
        default: return runLoopInMode<0>(run, limit);
    }
}

}  // namespace zorvi::simulator

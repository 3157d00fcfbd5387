// The machine side of a session: power-on, steps with their snapshots for
// reverse-step, free runs and what made them stop, and the report after a
// stop.
#include "session.h"

#include <algorithm>

#include "registers.h"
#include "text.h"

namespace zorvi::debugger {

Session::Session(Program program, SessionOptions options)
    : program_(std::move(program)), options_(options) {
    ring_.reserve(kFirstHistory);
    powerOnMachine();
}

// Resets the machine and all that counts or undoes steps, but leaves points_, displays_ and the
// input lists alone. Ring slots are not freed: zeroing ringCount_ forgets the history, and
// pushSnapshot writes over the old slots.
void Session::powerOnMachine() {
    simulator::powerOn(cpu_, program_.image.data(), program_.imageSize);
    for (PortInput& in : inputs_.port) in.next = 0;
    bindInputs();
    ringNext_ = 0;
    ringCount_ = 0;
    steps_ = 0;
    callDepth_ = 0;
    frames_.clear();
    halt_ = Halt::kNone;
}

// inputs_ refers to the lists through raw pointers, so this must run again after a vector in
// inputValues_ changes. The read position is kept but cut to the new length: with 4 values read
// and a new list of 2, next becomes 2.
void Session::bindInputs() {
    for (int p = 0; p < kPortCount; ++p) {
        PortInput& in = inputs_.port[p];
        in.values = inputValues_[p].data();
        in.count = inputValues_[p].size();
        if (in.next > in.count) in.next = in.count;
    }
}

// Records the state that a step is about to change, so it has to run before simulator::step. Once
// 10000 slots are filled, ringNext_ wraps from 9999 to 0 and the oldest snapshot is overwritten.
void Session::pushSnapshot() {
    // The ring grows with the steps taken, so a short session never pays
    // for the whole history.
    if (ringNext_ == ring_.size()) ring_.emplace_back();
    Snapshot& s = ring_[ringNext_];
    s.cpu = cpu_;
    for (int p = 0; p < kPortCount; ++p) s.inputNext[p] = inputs_.port[p].next;
    s.steps = steps_;
    s.callDepth = callDepth_;
    s.halt = halt_;
    // A reused slot still holds its former value, hence the reset; takeStep sets it again if the
    // step opens or closes a call. A stale frame does no harm, as popSnapshot reads it only when
    // frameChange is negative.
    s.frameChange = 0;
    ringNext_ = (ringNext_ + 1) % kHistorySteps;
    if (ringCount_ < kHistorySteps) ++ringCount_;
}

// Needs at least one held snapshot. Adding kHistorySteps - 1 goes back one slot without dropping
// below zero in unsigned arithmetic: ringNext_ 0 gives 9999, and 5 gives 10004 % 10000, which is
// 4.
const Session::Snapshot& Session::lastSnapshot() const {
    return ring_[(ringNext_ + kHistorySteps - 1) % kHistorySteps];
}

// Undoes one step by moving ringNext_ back onto the latest snapshot and copying it into the live
// state. With an empty history it returns false and changes nothing.
bool Session::popSnapshot() {
    if (ringCount_ == 0) return false;
    ringNext_ = (ringNext_ + kHistorySteps - 1) % kHistorySteps;
    --ringCount_;
    const Snapshot& s = ring_[ringNext_];
    cpu_ = s.cpu;
    for (int p = 0; p < kPortCount; ++p) inputs_.port[p].next = s.inputNext[p];
    // Snapshots hold read positions but not the lists, so a restored position may lie past the end
    // of a list shortened since; bindInputs cuts it back.
    bindInputs();
    steps_ = s.steps;
    callDepth_ = s.callDepth;
    halt_ = s.halt;
    // Snapshots do not store frames_ whole, so the one recorded change is reversed instead. That
    // works because steps are undone strictly newest first.
    if (s.frameChange > 0 && !frames_.empty()) frames_.pop_back();
    if (s.frameChange < 0) frames_.push_back(s.frame);
    return true;
}

// Runs one instruction and keeps steps_, halt_, callDepth_ and frames_ in line with it. It returns
// false when the step reports STOP, before anything is counted, so lastSnapshot still describes
// the step before.
bool Session::takeStep(simulator::StepResult& result, TextSink& out) {
    char text[simulator::kTextRoom];
    // Meeting STOP changes nothing worth undoing, so it takes no slot of the
    // history (which would push the oldest step out).
    const bool atStop = cpu_.memoria[cpu_.xPC] == kCodeStop;
    if (!atStop) pushSnapshot();
    // Read before the step because CALL moves SP; the old SP is the slot that receives the return
    // address.
    const std::uint8_t sp = cpu_.xSP;
    result = simulator::step(cpu_, &inputs_);
    if (trace_) {
        const std::size_t n = simulator::writeStepText(result, cpu_, text, sizeof text);
        out.write(std::string_view(text, n));
        if (result.end == simulator::StepEnd::kUnimplemented) out.write("\n");
    }
    if (result.end == simulator::StepEnd::kStop) return false;
    ++steps_;
    if (result.end == simulator::StepEnd::kUnimplemented) {
        // This counts as a step and has a snapshot holding the former halt_, so reverse-step can
        // lift the halt that makes run refuse.
        halt_ = Halt::kUnimplemented;
    } else if (result.code == kCodeCall) {
        // frames_ holds the outermost of the open calls, up to kMaxFrames.
        ++callDepth_;
        // With 256 frames kept, a call at depth 257 is counted but not stored. Its RET lowers the
        // depth to 256 and pops nothing, so the outermost calls stay matched to their own RETs.
        if (frames_.size() < kMaxFrames && static_cast<int>(frames_.size()) == callDepth_ - 1) {
            frames_.push_back({result.pc, sp});
            ring_[(ringNext_ + kHistorySteps - 1) % kHistorySteps].frameChange = 1;
        }
    } else if (result.code == kCodeRet) {
        --callDepth_;
        // A RET without an open CALL can take callDepth_ to -1. The floor of 0 keeps the test
        // false for an empty frames_, where back() would be undefined.
        if (static_cast<int>(frames_.size()) > std::max(callDepth_, 0)) {
            Snapshot& s = ring_[(ringNext_ + kHistorySteps - 1) % kHistorySteps];
            s.frameChange = -1;
            s.frame = frames_.back();
            frames_.pop_back();
        }
    }
    return true;
}

// Steps the machine until something ends the run, gathers the reasons in one text, then reports
// them, the changes and the new position. Breakpoints are tested only after a step, so a run can
// leave the breakpoint it starts on.
void Session::run(const Run& run, TextSink& out) {
    if (halt_ == Halt::kUnimplemented) {
        refuse(out, "The machine has stopped at a code that is no instruction. "
                    "Use restart, reverse-step or set PC to go on.\n");
        return;
    }
    std::uint64_t taken = 0;
    std::uint64_t units = 0;
    int unitDepth = callDepth_;
    std::string reason;
    bool stepped = false;
    bool unitOpen = false;  // a unit has begun and not ended
    Unit unit;
    simulator::StepResult last;
    for (;;) {
        // Tested before the step, so a limit of 0 takes no step and no changes are reported.
        if (taken >= options_.maxSteps) {
            reason = "Step limit: " + std::to_string(taken) + " steps without a stop (--max-steps " +
                     std::to_string(options_.maxSteps) + ").\n";
            break;
        }
        if (options_.interrupt != nullptr && *options_.interrupt != 0) {
            *options_.interrupt = 0;
            reason = "Interrupted after " + std::to_string(taken) + " steps.\n";
            break;
        }
        // finish reports the whole rest of the call, next a CALL with
        // everything up to its RET, every other run its last step.
        simulator::StepResult result;
        if (!takeStep(result, out)) {
            reason = "Program stopped: STOP at " + text::three(result.pc) + ".\n";
            break;
        }
        // A unit is measured from the state before its first step. In step 5 this base moves with
        // each step, so only the fifth is reported; during finish it stays at the first.
        if (!unitOpen) {
            unit.before = lastSnapshot().cpu;
            unit.firstStep = steps_;
            unit.portsWritten = 0;
        }
        ++taken;
        stepped = true;
        last = result;
        if (result.portWritten >= 0 && result.portWritten < kPortCount)
            unit.portsWritten = static_cast<std::uint16_t>(unit.portsWritten | (1u << result.portWritten));
        // Tells whether the next step belongs to the same unit. For next, a CALL at depth 0 raises
        // callDepth_ to 1, above unitDepth, and the unit stays open until the matching RET brings
        // it back to 0.
        unitOpen = (run.goal == Goal::kReturn && callDepth_ >= run.depth) ||
                   (run.goal == Goal::kCount && run.over && callDepth_ > unitDepth);
        if (result.end == simulator::StepEnd::kUnimplemented) {
            reason = "Code " + text::three(result.code) + " at " + text::three(result.pc) +
                     " is no instruction: the machine stops here.\n";
            break;
        }
        // Every watchpoint and breakpoint that the step triggers is told.
        const Snapshot& before = lastSnapshot();
        for (const Point& p : points_) {
            if (!p.enabled) continue;
            if (p.kind == PointKind::kWatchMemory && before.cpu.memoria[p.where] != cpu_.memoria[p.where])
                reason += "Watchpoint " + std::to_string(p.number) + ": mem " + text::three(p.where) + " " +
                          text::three(before.cpu.memoria[p.where]) + " -> " + text::three(cpu_.memoria[p.where]) +
                          ".\n";
            // portWritten catches a write of the value the port already held, which comparing the
            // two states would miss.
            if (p.kind == PointKind::kWatchPort &&
                (result.portWritten == p.where || before.cpu.puertos[p.where] != cpu_.puertos[p.where]))
                reason += "Watchpoint " + std::to_string(p.number) + ": port " + std::to_string(p.where) + " " +
                          text::three(before.cpu.puertos[p.where]) + " -> " + text::three(cpu_.puertos[p.where]) +
                          ".\n";
            if (p.kind == PointKind::kWatchRegister) {
                const int was = registerValue(before.cpu, p.where);
                const int now = registerValue(cpu_, p.where);
                if (was != now)
                    reason += "Watchpoint " + std::to_string(p.number) + ": " + registerName(p.where) + " " +
                              registerText(p.where, was) + " -> " + registerText(p.where, now) + ".\n";
            }
        }
        // At this point reason holds text only if a watchpoint fired, so a watched change ends a
        // run whatever its goal.
        bool done = !reason.empty();
        switch (run.goal) {
            case Goal::kCount:
                // With over set, steps deeper than unitDepth are not counted. A RET out of the
                // current call does count, and its lower depth becomes the level that later units
                // are measured from.
                if (callDepth_ <= unitDepth || !run.over) {
                    unitDepth = callDepth_;
                    done = ++units >= run.count || done;
                }
                break;
            case Goal::kFree: break;
            case Goal::kAddress:
                if (cpu_.xPC == run.address) {
                    reason += "Reached " + text::three(run.address) + ".\n";
                    done = true;
                }
                break;
            case Goal::kReturn:
                if (callDepth_ < run.depth) {
                    reason += "Returned from the call (RET at " + text::three(result.pc) + ").\n";
                    done = true;
                }
                break;
        }
        // A breakpoint where the machine lands is told, also when the run
        // ended there anyway (step, next, until).
        bool atBreak = false;
        for (auto it = points_.begin(); it != points_.end();) {
            if (it->kind == PointKind::kBreak && it->enabled && it->where == cpu_.xPC) {
                atBreak = true;
                reason += std::string(it->temporary ? "Temporary breakpoint " : "Breakpoint ") +
                          std::to_string(it->number) + " at " + text::three(it->where) + ".\n";
                if (it->temporary) {
                    it = points_.erase(it);
                    continue;
                }
            }
            ++it;
        }
        if (done || atBreak) break;
    }
    out.write(reason);
    // A run that stopped inside the call it was to run over shows its last
    // step alone.
    if (stepped && unitOpen) {
        unit.before = lastSnapshot().cpu;
        unit.firstStep = steps_;
        unit.portsWritten = last.portWritten >= 0 && last.portWritten < kPortCount
                                ? static_cast<std::uint16_t>(1u << last.portWritten)
                                : 0;
    }
    if (stepped) writeChanges(unit, last, out);
    writeStop(out);
}

// Compares the state before the unit with the machine now, so a byte that changed and changed back
// within a call is not listed. It relies on cpu_ and the latest snapshot still belonging to the
// step in result.
void Session::writeChanges(const Unit& unit, const simulator::StepResult& result, TextSink& out) const {
    const ProcessorState& before = unit.before;
    std::string line;
    if (unit.firstStep == steps_) {
        const std::string head = "Step " + std::to_string(steps_) + " (" + text::three(result.pc) + " ";
        if (result.end == simulator::StepEnd::kUnimplemented) {
            out.write(head + "code " + text::three(result.code) + "): no instruction, nothing changed\n");
            return;
        }
        // Decoded from the memory before the step, since an instruction that overwrites itself
        // would otherwise appear as what it became.
        line = head + text::instruction(before.memoria, result.pc) + "): ";
    } else {
        // Steps A to B: from the first instruction of the unit to the last.
        line = "Steps " + std::to_string(unit.firstStep) + " to " + std::to_string(steps_) + " (" +
               text::three(before.xPC) + " " + text::instruction(before.memoria, before.xPC) + " to " +
               text::three(result.pc) + " ";
        // The last instruction is read from the latest snapshot, not from unit.before, because
        // earlier steps of the unit may have changed its bytes.
        if (result.end == simulator::StepEnd::kUnimplemented)
            line += "code " + text::three(result.code) + "): ";
        else
            line += text::instruction(lastSnapshot().cpu.memoria, result.pc) + "): ";
    }
    std::string changes;
    auto add = [&changes](const std::string& item) {
        if (!changes.empty()) changes += ", ";
        changes += item;
    };
    // The registers and flags; PC is left out (the => line shows it).
    static constexpr int kOrder[] = {0, 1, 2, 3, 5, 7, 8, 9, 6};  // R0..R3, SP, S, Z, C, RSI
    for (int r : kOrder) {
        const int was = registerValue(before, r);
        const int now = registerValue(cpu_, r);
        if (was == now) continue;
        add(std::string(registerName(r)) + " " + registerText(r, was) + " -> " + registerText(r, now));
    }
    for (int a = 0; a < kMemorySize; ++a)
        if (before.memoria[a] != cpu_.memoria[a])
            add("mem " + text::three(a) + " " + text::three(before.memoria[a]) + " -> " +
                text::three(cpu_.memoria[a]));
    for (int p = 0; p < kPortCount; ++p) {
        if (before.puertos[p] != cpu_.puertos[p])
            add("port " + std::to_string(p) + " " + text::three(before.puertos[p]) + " -> " +
                text::three(cpu_.puertos[p]));
        else if ((unit.portsWritten >> p) & 1u)
            add("port " + std::to_string(p) + " " + text::three(cpu_.puertos[p]) + " written again");
    }
    if (changes.empty()) changes = "no change";
    out.write(line + changes + "\n");
}

void Session::writeWhere(TextSink& out) const {
    out.write("=> " + instructionLine(cpu_.memoria, cpu_.xPC) + "\n");
}

void Session::writeStop(TextSink& out) const {
    writeWhere(out);
    writeDisplays(out);
}

void Session::writeStart(TextSink& out) const {
    if (program_.hasSource) {
        int bytes = 0;
        for (const SourceSpot& s : program_.spots) bytes += s.size;
        out.write("Program " + program_.name + ": assembled in memory, " + std::to_string(program_.spots.size()) +
                  " instructions in " + std::to_string(bytes) + " bytes.\n");
        if (program_.warningCount > 0)
            out.write(std::to_string(program_.warningCount) +
                      (program_.warningCount == 1 ? " warning:\n" : " warnings:\n") + program_.warnings);
    } else {
        out.write("Program " + program_.name + ": an image of " + std::to_string(program_.imageSize) +
                  " bytes, no source (labels and lines are unknown).\n");
    }
    out.write("Type help for the commands.\n");
    writeWhere(out);
}

// It is const so that the const views can refuse too, which is why refused_ is mutable.
void Session::refuse(TextSink& out, const std::string& message) const {
    refused_ = true;
    out.write(message);
}

void Session::execute(std::string_view line, TextSink& out) {
    refused_ = false;
    if (line.size() > text::kMaxLine) {
        refuse(out, "The line is too long (at most " + std::to_string(text::kMaxLine) + " characters).\n");
        last_.clear();
        return;
    }
    std::vector<std::string_view> words = text::split(line);
    std::string command;
    if (words.empty()) {
        // Only spaces and tabs make an empty line; other control bytes are
        // no command to repeat.
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            refuse(out, "The line holds only control characters. Type help for the commands.\n");
            last_.clear();
            return;
        }
        if (last_.empty()) return;
        // Copied so that the views in words stay valid during dispatch whatever happens to last_.
        command = last_;
        words = text::split(command);
    } else {
        command = std::string(line);
    }
    dispatch(words, out);
    // Only a command that succeeded is repeated by an empty line.
    if (refused_) last_.clear();
    else last_ = std::move(command);
}

std::string Session::execute(std::string_view line) {
    StringSink sink;
    execute(line, sink);
    return std::move(sink.text());
}

}  // namespace zorvi::debugger

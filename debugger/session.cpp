// The machine side of a session: power-on, steps with their snapshots for
// reverse-step, free runs and what made them stop, and the report after a
// stop.
#include "session.h"


#include "text.h"

namespace zorvi::debugger {

Session::Session(Program program, SessionOptions options)
    : program_(std::move(program)), options_(options), ring_(kHistorySteps) {
    powerOnMachine();
}

void Session::powerOnMachine() {
    simulator::powerOn(cpu_, program_.image.data(), program_.imageSize);
    for (PortInput& in : inputs_.port) in.next = 0;
    bindInputs();
    ringNext_ = 0;
    ringCount_ = 0;
    steps_ = 0;
    callDepth_ = 0;
    halt_ = Halt::kNone;
}

void Session::bindInputs() {
    for (int p = 0; p < kPortCount; ++p) {
        PortInput& in = inputs_.port[p];
        in.values = inputValues_[p].data();
        in.count = inputValues_[p].size();
        if (in.next > in.count) in.next = in.count;
    }
}

void Session::pushSnapshot() {
    Snapshot& s = ring_[ringNext_];
    s.cpu = cpu_;
    for (int p = 0; p < kPortCount; ++p) s.inputNext[p] = inputs_.port[p].next;
    s.steps = steps_;
    s.callDepth = callDepth_;
    s.halt = halt_;
    ringNext_ = (ringNext_ + 1) % ring_.size();
    if (ringCount_ < ring_.size()) ++ringCount_;
}

bool Session::popSnapshot() {
    if (ringCount_ == 0) return false;
    ringNext_ = (ringNext_ + ring_.size() - 1) % ring_.size();
    --ringCount_;
    const Snapshot& s = ring_[ringNext_];
    cpu_ = s.cpu;
    for (int p = 0; p < kPortCount; ++p) inputs_.port[p].next = s.inputNext[p];
    bindInputs();
    steps_ = s.steps;
    callDepth_ = s.callDepth;
    halt_ = s.halt;
    return true;
}

bool Session::takeStep(simulator::StepResult& result, TextSink& out) {
    char text[simulator::kTextRoom];
    // Meeting STOP changes nothing worth undoing, so it takes no slot of the
    // history (which would push the oldest step out).
    const bool atStop = cpu_.memoria[cpu_.xPC] == kCodeStop;
    if (!atStop) pushSnapshot();
    result = simulator::step(cpu_, &inputs_);
    if (trace_) {
        const std::size_t n = simulator::writeStepText(result, cpu_, text, sizeof text);
        out.write(std::string_view(text, n));
        if (result.end == simulator::StepEnd::kUnimplemented) out.write("\n");
    }
    if (result.end == simulator::StepEnd::kStop) return false;
    ++steps_;
    if (result.end == simulator::StepEnd::kUnimplemented) {
        halt_ = Halt::kUnimplemented;
    } else if (result.code == kCodeCall) {
        ++callDepth_;
    } else if (result.code == kCodeRet) {
        --callDepth_;
    }
    return true;
}

void Session::run(const Run& run, TextSink& out) {
    if (halt_ == Halt::kUnimplemented) {
        out.write("The machine has stopped at a code that is no instruction. "
                  "Use restart, reverse-step or set PC to go on.\n");
        return;
    }
    std::uint64_t taken = 0;
    std::uint64_t units = 0;
    int unitDepth = callDepth_;
    std::string reason;
    bool stepped = false;
    simulator::StepResult last;
    for (;;) {
        if (options_.maxSteps != 0 && taken >= options_.maxSteps) {
            reason = "Step limit: " + std::to_string(taken) + " steps without a stop (--max-steps " +
                     std::to_string(options_.maxSteps) + ").\n";
            break;
        }
        if (options_.interrupt != nullptr && *options_.interrupt != 0) {
            *options_.interrupt = 0;
            reason = "Interrupted after " + std::to_string(taken) + " steps.\n";
            break;
        }
        simulator::StepResult result;
        if (!takeStep(result, out)) {
            reason = "Program stopped: STOP at " + text::three(result.pc) + ".\n";
            break;
        }
        ++taken;
        stepped = true;
        last = result;
        if (result.end == simulator::StepEnd::kUnimplemented) {
            reason = "Code " + text::three(result.code) + " at " + text::three(result.pc) +
                     " is no instruction: the machine stops here.\n";
            break;
        }
        // Every watchpoint and breakpoint that the step triggers is told.
        const Snapshot& before = ring_[(ringNext_ + ring_.size() - 1) % ring_.size()];
        for (const Point& p : points_) {
            if (p.kind == PointKind::kWatchMemory && before.cpu.memoria[p.where] != cpu_.memoria[p.where])
                reason += "Watchpoint " + std::to_string(p.number) + ": mem " + text::three(p.where) + " " +
                          text::three(before.cpu.memoria[p.where]) + " -> " + text::three(cpu_.memoria[p.where]) +
                          ".\n";
            if (p.kind == PointKind::kWatchPort &&
                (result.portWritten == p.where || before.cpu.puertos[p.where] != cpu_.puertos[p.where]))
                reason += "Watchpoint " + std::to_string(p.number) + ": port " + std::to_string(p.where) + " " +
                          text::three(before.cpu.puertos[p.where]) + " -> " + text::three(cpu_.puertos[p.where]) +
                          ".\n";
        }
        bool done = !reason.empty();
        switch (run.goal) {
            case Goal::kCount:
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
        const bool finished = done && reason.empty();
        for (const Point& p : points_) {
            if (p.kind == PointKind::kBreak && p.where == cpu_.xPC && !finished)
                reason += "Breakpoint " + std::to_string(p.number) + " at " + text::three(p.where) + ".\n";
        }
        if (!reason.empty()) break;
        if (done) break;
    }
    out.write(reason);
    if (stepped) {
        const Snapshot& before = ring_[(ringNext_ + ring_.size() - 1) % ring_.size()];
        writeChanges(before, last, out);
    }
    writeWhere(out);
}

void Session::writeChanges(const Snapshot& before, const simulator::StepResult& result, TextSink& out) const {
    const std::string head = "Step " + std::to_string(steps_) + " (" + text::three(result.pc) + " ";
    if (result.end == simulator::StepEnd::kUnimplemented) {
        out.write(head + "code " + text::three(result.code) + "): no instruction, nothing changed\n");
        return;
    }
    const std::string line = head + text::instruction(before.cpu.memoria, result.pc) + "): ";
    std::string changes;
    auto add = [&changes](const std::string& item) {
        if (!changes.empty()) changes += ", ";
        changes += item;
    };
    static const char* const kRegisterNames[4] = {"R0", "R1", "R2", "R3"};
    for (int r = 0; r < 4; ++r)
        if (before.cpu.REG[r] != cpu_.REG[r])
            add(std::string(kRegisterNames[r]) + " " + text::three(before.cpu.REG[r]) + " -> " +
                text::three(cpu_.REG[r]));
    if (before.cpu.xSP != cpu_.xSP) add("SP " + text::three(before.cpu.xSP) + " -> " + text::three(cpu_.xSP));
    static const struct {
        const char* name;
        std::uint8_t bit;
    } kFlags[3] = {{"S", kFlagS}, {"Z", kFlagZ}, {"C", kFlagC}};
    for (const auto& f : kFlags) {
        const int was = (before.cpu.xRS & f.bit) != 0;
        const int now = (cpu_.xRS & f.bit) != 0;
        if (was != now) add(std::string(f.name) + " " + std::to_string(was) + " -> " + std::to_string(now));
    }
    if (before.cpu.xRSI != cpu_.xRSI)
        add("RSI " + std::to_string(before.cpu.xRSI) + " -> " + std::to_string(cpu_.xRSI));
    for (int a = 0; a < kMemorySize; ++a)
        if (before.cpu.memoria[a] != cpu_.memoria[a])
            add("mem " + text::three(a) + " " + text::three(before.cpu.memoria[a]) + " -> " +
                text::three(cpu_.memoria[a]));
    for (int p = 0; p < kPortCount; ++p) {
        if (before.cpu.puertos[p] != cpu_.puertos[p])
            add("port " + std::to_string(p) + " " + text::three(before.cpu.puertos[p]) + " -> " +
                text::three(cpu_.puertos[p]));
        else if (result.portWritten == p)
            add("port " + std::to_string(p) + " " + text::three(cpu_.puertos[p]) + " written again");
    }
    if (changes.empty()) changes = "no change";
    out.write(line + changes + "\n");
}

void Session::writeWhere(TextSink& out) const {
    out.write("=> " + instructionLine(cpu_.memoria, cpu_.xPC) + "\n");
}

void Session::writeStart(TextSink& out) const {
    if (program_.hasSource) {
        int bytes = 0;
        for (const SourceSpot& s : program_.spots) bytes += s.size;
        out.write("Program " + program_.name + ": assembled in memory, " + std::to_string(program_.spots.size()) +
                  " instructions in " + std::to_string(bytes) + " bytes.\n");
    } else {
        out.write("Program " + program_.name + ": an image of " + std::to_string(program_.imageSize) +
                  " bytes, no source (labels and lines are unknown).\n");
    }
    out.write("Type help for the commands.\n");
    writeWhere(out);
}

void Session::execute(std::string_view line, TextSink& out) {
    if (line.size() > text::kMaxLine) {
        out.write("The line is too long (at most " + std::to_string(text::kMaxLine) + " characters).\n");
        return;
    }
    std::vector<std::string_view> words = text::split(line);
    std::string repeated;
    if (words.empty()) {
        if (last_.empty()) return;
        repeated = last_;
        words = text::split(repeated);
    } else {
        last_ = std::string(line);
    }
    dispatch(words, out);
}

std::string Session::execute(std::string_view line) {
    StringSink sink;
    execute(line, sink);
    return std::move(sink.text());
}

}  // namespace zorvi::debugger

// The commands of the prompt: their words, their checks and their messages.
// Every word a user can type is checked here before it reaches the machine,
// so a bad command ends in a message and nothing else.
#include <algorithm>

#include "session.h"
#include "text.h"

namespace zorvi::debugger {

namespace {

using Words = std::vector<std::string_view>;

bool is(std::string_view word, std::initializer_list<const char*> names) {
    const std::string w = text::upper(word);
    for (const char* n : names)
        if (w == text::upper(n)) return true;
    return false;
}

// A count word of step, next and reverse-step; 1 when there is none.
bool countOf(const Words& words, std::uint64_t& count, TextSink& out) {
    count = 1;
    if (words.size() > 2) {
        out.write("Too many words: " + std::string(words[0]) + " takes at most a count.\n");
        return false;
    }
    if (words.size() == 2 && (!text::number(words[1], kMaxCount, count) || count == 0)) {
        out.write("Bad count " + text::quoted(words[1]) + ": give a number from 1 to " + std::to_string(kMaxCount) +
                  ".\n");
        return false;
    }
    return true;
}

bool byteOf(std::string_view word, const char* what, std::uint8_t& value, TextSink& out) {
    std::uint64_t v = 0;
    if (!text::number(word, 255, v)) {
        out.write(std::string("Bad ") + what + " " + text::quoted(word) + ": give a number from 0 to 255.\n");
        return false;
    }
    value = static_cast<std::uint8_t>(v);
    return true;
}

bool portOf(std::string_view word, std::uint8_t& port, TextSink& out) {
    std::uint64_t v = 0;
    if (!text::number(word, kPortCount - 1, v)) {
        out.write("Bad port " + text::quoted(word) + ": the ports are 0 to 9.\n");
        return false;
    }
    port = static_cast<std::uint8_t>(v);
    return true;
}

}  // namespace

void Session::dispatch(const Words& words, TextSink& out) {
    const std::string_view c = words[0];
    if (is(c, {"step", "s"})) return cmdStep(words, out);
    if (is(c, {"next", "n"})) return cmdNext(words, out);
    if (is(c, {"continue", "c"})) {
        if (words.size() > 1) {
            out.write("continue takes no words after it.\n");
            return;
        }
        Run r;
        r.goal = Goal::kFree;
        return run(r, out);
    }
    if (is(c, {"until", "u"})) return cmdUntil(words, out);
    if (is(c, {"finish"})) {
        if (words.size() > 1) {
            out.write("finish takes no words after it.\n");
            return;
        }
        return cmdFinish(out);
    }
    if (is(c, {"reverse-step", "rs"})) return cmdReverseStep(words, out);
    if (is(c, {"break", "b"})) return cmdBreak(words, out);
    if (is(c, {"watch"})) return cmdWatch(words, out);
    if (is(c, {"delete", "d"})) return cmdDelete(words, out);
    if (is(c, {"info", "i"})) return cmdInfo(words, out);
    if (is(c, {"regs"})) return words.size() > 1 ? out.write("regs takes no words after it.\n") : writeRegisters(out);
    if (is(c, {"mem", "m"})) return writeMemory(words, out);
    if (is(c, {"ports"})) return words.size() > 1 ? out.write("ports takes no words after it.\n") : writePorts(out);
    if (is(c, {"stack"})) return words.size() > 1 ? out.write("stack takes no words after it.\n") : writeStack(out);
    if (is(c, {"list", "l"})) return writeList(words, out);
    if (is(c, {"set"})) return cmdSet(words, out);
    if (is(c, {"input"})) return cmdInput(words, out);
    if (is(c, {"trace"})) return cmdTrace(words, out);
    if (is(c, {"restart"})) {
        if (words.size() > 1) {
            out.write("restart takes no words after it.\n");
            return;
        }
        return cmdRestart(out);
    }
    if (is(c, {"quit", "q", "exit"})) {
        quit_ = true;
        return;
    }
    if (is(c, {"help", "h"})) return writeHelp(words, out);
    out.write("Unknown command " + text::quoted(c) + ". Type help for the commands.\n");
}

void Session::cmdStep(const Words& words, TextSink& out) {
    Run r;
    if (!countOf(words, r.count, out)) return;
    run(r, out);
}

void Session::cmdNext(const Words& words, TextSink& out) {
    Run r;
    r.over = true;
    if (!countOf(words, r.count, out)) return;
    run(r, out);
}

void Session::cmdUntil(const Words& words, TextSink& out) {
    if (words.size() != 2) {
        out.write("until needs one address: until ADDR (a number, #LABEL or :LINE).\n");
        return;
    }
    Run r;
    r.goal = Goal::kAddress;
    if (!resolveAddress(words[1], r.address, out)) return;
    run(r, out);
}

void Session::cmdFinish(TextSink& out) {
    if (callDepth_ <= 0) {
        out.write("Not inside a call: every CALL run so far has had its RET.\n");
        return;
    }
    Run r;
    r.goal = Goal::kReturn;
    r.depth = callDepth_;
    run(r, out);
}

void Session::cmdReverseStep(const Words& words, TextSink& out) {
    std::uint64_t count = 1;
    if (!countOf(words, count, out)) return;
    if (ringCount_ == 0) {
        out.write(steps_ == 0 ? "No step to go back over: the machine is at its start.\n"
                              : "No step to go back over: the history keeps the last " +
                                    std::to_string(kHistorySteps) + " steps and they have all been undone.\n");
        return;
    }
    std::uint64_t undone = 0;
    while (undone < count && popSnapshot()) ++undone;
    std::string said = "Went back " + std::to_string(undone) + (undone == 1 ? " step" : " steps");
    if (undone < count) said += "; no earlier step is kept";
    out.write(said + ". Now after step " + std::to_string(steps_) + ".\n");
    writeWhere(out);
}

bool Session::resolveAddress(std::string_view word, std::uint8_t& address, TextSink& out) const {
    const char first = word.empty() ? '\0' : word[0];
    if (first == '#' || first == '$') {
        if (!program_.hasSource) {
            out.write("No source: " + text::quoted(word) + " needs the program given as a .asm file.\n");
            return false;
        }
        const std::string name = text::upper(word);
        for (const ProgramSymbol& s : program_.symbols) {
            if (s.name != name) continue;
            if (s.value < 0 || s.value > 255) {
                out.write(text::quoted(word) + " is " + std::to_string(s.value) + ", which is no address.\n");
                return false;
            }
            address = static_cast<std::uint8_t>(s.value);
            return true;
        }
        out.write(std::string(first == '#' ? "No label " : "No variable ") + text::quoted(word) + " in " +
                  program_.name + ".\n");
        return false;
    }
    if (first == ':') {
        if (!program_.hasSource) {
            out.write("No source: " + text::quoted(word) + " needs the program given as a .asm file.\n");
            return false;
        }
        std::uint64_t line = 0;
        const std::uint64_t lines = program_.sourceLines.size();
        if (!text::number(word.substr(1), kMaxCount, line) || line == 0) {
            out.write("Bad line " + text::quoted(word) + ": write :LINE with a line number from 1.\n");
            return false;
        }
        if (line > lines) {
            out.write("Line " + std::to_string(line) + " is past the end of " + program_.name + " (" +
                      std::to_string(lines) + " lines).\n");
            return false;
        }
        const SourceSpot* best = nullptr;
        for (const SourceSpot& s : program_.spots)
            if (s.line >= static_cast<int>(line) && (best == nullptr || s.line < best->line)) best = &s;
        if (best == nullptr) {
            out.write("No instruction at or after line " + std::to_string(line) + ".\n");
            return false;
        }
        address = static_cast<std::uint8_t>(best->address);
        return true;
    }
    std::uint64_t v = 0;
    if (!text::number(word, 255, v)) {
        out.write("Bad address " + text::quoted(word) +
                  ": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n");
        return false;
    }
    address = static_cast<std::uint8_t>(v);
    return true;
}

bool Session::roomForPoint(TextSink& out) const {
    if (points_.size() < kMaxPoints) return true;
    out.write("At most " + std::to_string(kMaxPoints) + " breakpoints and watchpoints: delete some first.\n");
    return false;
}

void Session::cmdBreak(const Words& words, TextSink& out) {
    if (words.size() != 2) {
        out.write("break needs one address: break ADDR (a number, #LABEL or :LINE).\n");
        return;
    }
    std::uint8_t address = 0;
    if (!resolveAddress(words[1], address, out) || !roomForPoint(out)) return;
    Point p;
    p.number = nextPoint_++;
    p.kind = PointKind::kBreak;
    p.where = address;
    if (words[1][0] == '#' || words[1][0] == '$' || words[1][0] == ':') p.given = text::upper(words[1]);
    points_.push_back(p);
    std::string said = "Breakpoint " + std::to_string(p.number) + " at " + text::three(address);
    const int line = program_.lineAt(address);
    if (line != 0) said += ", line " + std::to_string(line);
    out.write(said + ".\n");
}

void Session::cmdWatch(const Words& words, TextSink& out) {
    Point p;
    if (words.size() == 3 && is(words[1], {"port"})) {
        if (!portOf(words[2], p.where, out) || !roomForPoint(out)) return;
        p.kind = PointKind::kWatchPort;
        p.number = nextPoint_++;
        points_.push_back(p);
        out.write("Watchpoint " + std::to_string(p.number) + ": port " + std::to_string(p.where) + " (now " +
                  text::three(cpu_.puertos[p.where]) + ").\n");
        return;
    }
    if (words.size() != 2 || is(words[1], {"port"})) {
        out.write("watch needs an address or a port: watch ADDR, watch port P.\n");
        return;
    }
    if (!resolveAddress(words[1], p.where, out) || !roomForPoint(out)) return;
    p.kind = PointKind::kWatchMemory;
    p.number = nextPoint_++;
    points_.push_back(p);
    out.write("Watchpoint " + std::to_string(p.number) + ": mem " + text::three(p.where) + " (now " +
              text::three(cpu_.memoria[p.where]) + ").\n");
}

void Session::cmdDelete(const Words& words, TextSink& out) {
    if (words.size() == 1) {
        const std::size_t n = points_.size();
        points_.clear();
        out.write(n == 0 ? std::string("No breakpoints or watchpoints to delete.\n")
                         : "Deleted all " + std::to_string(n) + " breakpoints and watchpoints.\n");
        return;
    }
    // Every number is checked before any is deleted.
    std::vector<int> numbers;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::uint64_t n = 0;
        const bool known = text::number(words[i], kMaxCount, n) &&
                           std::any_of(points_.begin(), points_.end(),
                                       [n](const Point& p) { return static_cast<std::uint64_t>(p.number) == n; });
        if (!known) {
            out.write("No breakpoint or watchpoint " + text::quoted(words[i]) + ". See info break.\n");
            return;
        }
        numbers.push_back(static_cast<int>(n));
    }
    for (int n : numbers) {
        const auto it = std::find_if(points_.begin(), points_.end(), [n](const Point& p) { return p.number == n; });
        if (it == points_.end()) continue;  // named twice
        out.write(std::string(it->kind == PointKind::kBreak ? "Deleted breakpoint " : "Deleted watchpoint ") +
                  std::to_string(n) + ".\n");
        points_.erase(it);
    }
}

void Session::cmdInfo(const Words& words, TextSink& out) {
    if (words.size() == 2 && is(words[1], {"break", "breakpoints", "b", "watch", "watchpoints"}))
        return writeBreakpoints(out);
    if (words.size() == 2 && is(words[1], {"regs", "registers"})) return writeRegisters(out);
    out.write("info shows: info break (breakpoints and watchpoints), info regs.\n");
}

void Session::cmdSet(const Words& words, TextSink& out) {
    if (words.size() >= 2 && is(words[1], {"mem"})) {
        if (words.size() < 4) {
            out.write("set mem needs an address and at least one value: set mem ADDR V...\n");
            return;
        }
        std::uint8_t address = 0;
        if (!resolveAddress(words[2], address, out)) return;
        const std::size_t count = words.size() - 3;
        if (address + count > static_cast<std::size_t>(kMemorySize)) {
            out.write(std::to_string(count) + " values from " + text::three(address) +
                      " run past address 255; nothing was set.\n");
            return;
        }
        std::uint8_t values[kMemorySize];
        for (std::size_t i = 0; i < count; ++i)
            if (!byteOf(words[3 + i], "value", values[i], out)) return;
        std::string said = "mem " + text::three(address);
        if (count > 1) said += " to " + text::three(static_cast<int>(address + count - 1));
        said += " =";
        for (std::size_t i = 0; i < count; ++i) {
            cpu_.memoria[address + i] = values[i];
            said += " " + text::three(values[i]);
        }
        out.write(said + ".\n");
        return;
    }
    if (words.size() >= 2 && is(words[1], {"port"})) {
        std::uint8_t port = 0;
        std::uint8_t value = 0;
        if (words.size() != 4) {
            out.write("set port needs a port and a value: set port P V.\n");
            return;
        }
        if (!portOf(words[2], port, out) || !byteOf(words[3], "value", value, out)) return;
        cpu_.puertos[port] = value;
        out.write("port " + std::to_string(port) + " = " + text::three(value) + ".\n");
        return;
    }
    if (words.size() != 3) {
        out.write("set needs a target and a value: set R0..R3|PC|SP|S|Z|C|RSI V, set mem ADDR V..., "
                  "set port P V.\n");
        return;
    }
    const std::string target = text::upper(words[1]);
    std::uint8_t value = 0;
    static const struct {
        const char* name;
        std::uint8_t bit;
    } kFlags[3] = {{"S", kFlagS}, {"Z", kFlagZ}, {"C", kFlagC}};
    for (const auto& f : kFlags) {
        if (target != f.name) continue;
        std::uint64_t v = 0;
        if (!text::number(words[2], 1, v)) {
            out.write("Bad flag value " + text::quoted(words[2]) + ": a flag is 0 or 1.\n");
            return;
        }
        cpu_.xRS = static_cast<std::uint8_t>(v != 0 ? cpu_.xRS | f.bit : cpu_.xRS & ~f.bit);
        out.write(std::string(f.name) + " = " + std::to_string(v) + ".\n");
        return;
    }
    std::uint8_t* reg = nullptr;
    if (target == "R0" || target == "R1" || target == "R2" || target == "R3") reg = &cpu_.REG[target[1] - '0'];
    else if (target == "PC") reg = &cpu_.xPC;
    else if (target == "SP") reg = &cpu_.xSP;
    else if (target == "RSI") reg = &cpu_.xRSI;
    if (reg == nullptr) {
        out.write("Unknown register " + text::quoted(words[1]) + ": set R0..R3, PC, SP, S, Z, C, RSI, mem or port.\n");
        return;
    }
    if (target == "PC") {
        if (!resolveAddress(words[2], value, out)) return;
    } else if (!byteOf(words[2], "value", value, out)) {
        return;
    }
    *reg = value;
    std::string said = target + " = " + text::three(value) + ".";
    if (target == "PC" && halt_ == Halt::kUnimplemented) {
        halt_ = Halt::kNone;
        said += " The machine goes on from there.";
    }
    out.write(said + "\n");
    if (target == "PC") writeWhere(out);
}

void Session::cmdInput(const Words& words, TextSink& out) {
    if (words.size() < 2) {
        out.write("input needs a port and its values: input P V... (no values: no input).\n");
        return;
    }
    std::uint8_t port = 0;
    if (!portOf(words[1], port, out)) return;
    std::vector<std::uint8_t> values;
    for (std::size_t i = 2; i < words.size(); ++i) {
        std::uint8_t v = 0;
        if (!byteOf(words[i], "value", v, out)) return;
        values.push_back(v);
    }
    inputValues_[port] = std::move(values);
    inputs_.port[port].next = 0;
    bindInputs();
    const std::size_t n = inputValues_[port].size();
    if (n == 0) {
        out.write("Port " + std::to_string(port) + ": no input; IN reads what the port holds.\n");
        return;
    }
    out.write("Port " + std::to_string(port) + ": IN reads " + std::to_string(n) + (n == 1 ? " value" : " values") +
              " in turn; after them it reads what the port holds.\n");
}

void Session::cmdTrace(const Words& words, TextSink& out) {
    if (words.size() == 2 && is(words[1], {"on"})) {
        trace_ = true;
        out.write("Trace on: every step prints what zorvi prints for it.\n");
        return;
    }
    if (words.size() == 2 && is(words[1], {"off"})) {
        trace_ = false;
        out.write("Trace off.\n");
        return;
    }
    out.write("trace takes on or off.\n");
}

void Session::cmdRestart(TextSink& out) {
    powerOnMachine();
    out.write("Restarted: memory from " + program_.name +
              ", registers and ports cleared;\ninputs from their first value, breakpoints kept.\n");
    writeWhere(out);
}

}  // namespace zorvi::debugger

// The commands of the prompt: their words, their checks and their messages.
// Every word a user can type is checked here before it reaches the machine,
// so a bad command ends in a message and nothing else.
#include <algorithm>
#include <cstring>

#include <cstdio>

#include "registers.h"
#include "session.h"
#include "text.h"

namespace zorvi::debugger {

namespace {

using Words = std::vector<std::string_view>;

// Compares with text::sameWord, as canonicalCommand does, so the words after a command match by
// the same rule as the command itself.
bool is(std::string_view word, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (text::sameWord(word, n)) return true;
    return false;
}

// A count word of step, next and the reverse commands; 1 when there is
// none. The error message, or "".
std::string countOf(const Words& words, std::uint64_t& count) {
    // Set before any check, so a lone "step" keeps 1 and returns the empty string that callers
    // take as success.
    count = 1;
    if (words.size() > 2) return "Too many words: " + std::string(words[0]) + " takes at most a count.\n";
    // The upper limit is checked by text::number; zero needs its own test because a count of no
    // steps is refused.
    if (words.size() == 2 && (!text::number(words[1], kMaxCount, count) || count == 0))
        return "Bad count " + text::quoted(words[1]) + ": give a number from 1 to " + std::to_string(kMaxCount) +
               ".\n";
    return "";
}

// Parses into 64 bits and narrows only after the range check, so 256 is refused and does not wrap
// to 0. On an error `value` is left as it was; `what` names the thing in the message.
std::string byteOf(std::string_view word, const char* what, std::uint8_t& value) {
    std::uint64_t v = 0;
    if (!text::number(word, 255, v))
        return std::string("Bad ") + what + " " + text::quoted(word) + ": give a number from 0 to 255.\n";
    value = static_cast<std::uint8_t>(v);
    return "";
}

// Works like byteOf with the last port as limit. Callers index the port arrays with the result
// without checking it again.
std::string portOf(std::string_view word, std::uint8_t& port) {
    std::uint64_t v = 0;
    if (!text::number(word, kPortCount - 1, v)) return "Bad port " + text::quoted(word) + ": the ports are 0 to 9.\n";
    port = static_cast<std::uint8_t>(v);
    return "";
}

// gdb writes a code address as *ADDR (break *0x10): the star is dropped.
std::string_view codeAddress(std::string_view word) {
    // A lone star is kept, so the word never becomes empty here and the address parser gets to
    // report it.
    if (word.size() > 1 && word[0] == '*') word.remove_prefix(1);
    return word;
}

// The commands and the other names they go by, for dispatch and for the
// nearest name to an unknown one.
struct Spelling {
    // The name is what canonicalCommand returns and what dispatch compares with; aliases are only
    // ways to type it.
    const char* name;
    std::initializer_list<const char*> aliases;
};

// A new command needs a row here and a branch in dispatch. Without the row its word ends in the
// unknown command message. The order decides ties in nearestCommand, where the earlier row wins.
const Spelling kSpellings[] = {
    {"step", {"s", "si", "stepi"}},
    {"next", {"n", "ni", "nexti"}},
    {"continue", {"c", "cont"}},
    {"until", {"u"}},
    {"finish", {"fin"}},
    {"reverse-step", {"rs", "reverse-stepi", "rsi"}},
    {"reverse-next", {"rn", "reverse-nexti", "rni"}},
    {"reverse-continue", {"rc"}},
    {"reverse-finish", {}},
    {"run", {"r"}},
    {"break", {"b", "br"}},
    {"tbreak", {"tb"}},
    {"watch", {}},
    {"delete", {"d", "del"}},
    {"disable", {"dis"}},
    {"enable", {"en"}},
    {"info", {"i"}},
    {"print", {"p"}},
    {"x", {}},
    {"display", {}},
    {"undisplay", {}},
    {"bt", {"backtrace", "where"}},
    {"regs", {}},
    {"mem", {"m"}},
    {"ports", {}},
    {"stack", {}},
    {"list", {"l"}},
    {"set", {}},
    {"input", {}},
    {"trace", {}},
    {"restart", {}},
    {"quit", {"q", "exit"}},
    {"help", {"h"}},
};

// Edits (insert, delete, replace) from `a` to `b`, letters compared in any
// case, or `bound` when they are `bound` or more; both at most kNameRoom - 1
// long.
constexpr std::size_t kNameRoom = 24;
// Levenshtein distance kept in a single row, updated in place for each letter of `a`. Swapped
// letters count as two edits: "setp" to "step" gives 2.
int editDistance(std::string_view a, std::string_view b, int bound) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // Uses b.size() + 1 cells, which is why `b` may have at most kNameRoom - 1 letters.
    int row[kNameRoom];
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the cell up and to the left, from the previous row, which row[0] and later row[j]
        // are about to overwrite.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int up = row[j];
            const int replace = diagonal + (fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1);
            // The cheapest of deleting, inserting (both one more edit) and replacing, which costs
            // nothing when the letters match.
            row[j] = std::min(std::min(up, row[j - 1]) + 1, replace);
            diagonal = up;
        }
        // No cell of a later row is below the least of this one.
        if (*std::min_element(row, row + b.size() + 1) >= bound) return bound;
    }
    // The row can end above the bound even if another cell was below it, so the result is capped.
    return std::min(row[b.size()], bound);
}

}  // namespace

// Turns any spelling into the table's name: "si" and "stepi" both give "step". The empty string
// means unknown, which matches no branch of dispatch.
std::string canonicalCommand(std::string_view word) {
    for (const Spelling& sp : kSpellings) {
        if (text::sameWord(word, sp.name)) return sp.name;
        for (const char* a : sp.aliases)
            if (text::sameWord(word, a)) return sp.name;
    }
    return "";
}

// Looks for the table name with the fewest edits from the word. Aliases are not tried, as they are
// too short to make a useful hint.
std::string nearestCommand(std::string_view word) {
    // No command is this long: such a word is no misspelt name.
    if (word.size() >= kNameRoom) return "";
    const std::string_view w = word;
    // Stays empty when no name is near enough. The limit below lets a word of four letters differ
    // by at most 2 edits (4 / 2 + 1 = 3, not reached), and a word of one letter by none.
    std::string best;
    // A name that takes more edits than half the word is no hint.
    int bestDistance = static_cast<int>(w.size()) / 2 + 1;
    for (const Spelling& sp : kSpellings) {
        // The distance is at least the difference of the lengths.
        const int longer = static_cast<int>(std::strlen(sp.name)) - static_cast<int>(w.size());
        // Skips names that cannot win, before the costlier comparison. The bound shrinks with
        // every better match, so later names are skipped more often.
        if (longer >= bestDistance || -longer >= bestDistance) continue;
        const int d = editDistance(w, sp.name, bestDistance);
        // The strict comparison keeps the earlier name on a tie, and also turns away the capped
        // value that editDistance returns for a name too far off.
        if (d < bestDistance) {
            bestDistance = d;
            best = sp.name;
        }
    }
    return best;
}

// Needs at least one word, since words[0] is read unchecked. Each branch returns, so only an
// unknown word reaches the message at the end.
void Session::dispatch(const Words& words, TextSink& out) {
    const std::string_view c = words[0];
    // In "x/4" the count is joined to the command, so the table cannot match it; it has to be
    // caught before the lookup. cmdExamine takes the word apart.
    if (c.size() >= 2 && (c[0] == 'x' || c[0] == 'X') && c[1] == '/') return cmdExamine(words, out);
    const std::string name = canonicalCommand(c);
    // Writes the refusal itself and returns false, so a branch has nothing left to do but return.
    // The void() in the branches is that empty other side of the conditional.
    auto noWords = [&]() {
        if (words.size() == 1) return true;
        refuse(out, name + " takes no words after it.\n");
        return false;
    };
    if (name == "step") return cmdStep(words, out);
    if (name == "next") return cmdNext(words, out);
    if (name == "continue") {
        if (!noWords()) return;
        Run r;
        // A free run has no goal of its own, unlike until and finish, which set an address or a
        // depth.
        r.goal = Goal::kFree;
        return run(r, out);
    }
    if (name == "until") return cmdUntil(words, out);
    if (name == "finish") return noWords() ? cmdFinish(out) : void();
    if (name == "reverse-step") return cmdReverse(Back::kStep, words, out);
    if (name == "reverse-next") return cmdReverse(Back::kNext, words, out);
    if (name == "reverse-continue") return noWords() ? cmdReverse(Back::kContinue, words, out) : void();
    if (name == "reverse-finish") return noWords() ? cmdReverse(Back::kFinish, words, out) : void();
    if (name == "run") return noWords() ? cmdRun(words, out) : void();
    if (name == "break") return cmdBreak(words, false, out);
    if (name == "tbreak") return cmdBreak(words, true, out);
    if (name == "watch") return cmdWatch(words, out);
    if (name == "delete") return cmdDelete(words, out);
    if (name == "disable") return cmdEnable(words, false, out);
    if (name == "enable") return cmdEnable(words, true, out);
    if (name == "info") return cmdInfo(words, out);
    if (name == "print") return cmdPrint(words, out);
    if (name == "x") return cmdExamine(words, out);
    if (name == "display") return cmdDisplay(words, out);
    if (name == "undisplay") return cmdUndisplay(words, out);
    if (name == "bt") return noWords() ? writeBacktrace(out) : void();
    if (name == "regs") return noWords() ? writeRegisters(out) : void();
    if (name == "mem") return writeMemory(words, out);
    if (name == "ports") return noWords() ? writePorts(out) : void();
    if (name == "stack") return noWords() ? writeStack(out) : void();
    if (name == "list") return writeList(words, out);
    if (name == "set") return cmdSet(words, out);
    if (name == "input") return cmdInput(words, out);
    if (name == "trace") return cmdTrace(words, out);
    if (name == "restart") return noWords() ? cmdRestart(out) : void();
    if (name == "quit") {
        // Only raises the flag; nothing is written and the machine is left as it is.
        quit_ = true;
        return;
    }
    if (name == "help") return writeHelp(words, out);
    // Searches with the word as typed, because the canonical name is empty here.
    const std::string nearest = nearestCommand(c);
    refuse(out, "Unknown command " + text::quoted(c) + (nearest.empty() ? "" : "; the nearest is " + nearest) +
                    ". Type help for the commands.\n");
}

// The count is parsed straight into the run, which starts only once the words are known to be
// good.
void Session::cmdStep(const Words& words, TextSink& out) {
    Run r;
    const std::string error = countOf(words, r.count);
    if (!error.empty()) return refuse(out, error);
    run(r, out);
}

void Session::cmdNext(const Words& words, TextSink& out) {
    Run r;
    // The one difference from cmdStep: the run is told to step over calls.
    r.over = true;
    const std::string error = countOf(words, r.count);
    if (!error.empty()) return refuse(out, error);
    run(r, out);
}

// The address is a goal of this run alone: no point is added to points_, so nothing has to be
// deleted afterwards.
void Session::cmdUntil(const Words& words, TextSink& out) {
    if (words.size() != 2)
        return refuse(out, "until needs one address: until ADDR (a number, #LABEL or :LINE).\n");
    Run r;
    r.goal = Goal::kAddress;
    // resolveAddress has already written the message when it fails, so a second one here would
    // repeat it.
    if (!resolveAddress(codeAddress(words[1]), r.address, out)) return;
    run(r, out);
}

void Session::cmdFinish(TextSink& out) {
    // finish needs an open call: with depth 0 there is no return to wait for.
    if (callDepth_ <= 0) return refuse(out, "Not inside a call: every CALL run so far has had its RET.\n");
    Run r;
    r.goal = Goal::kReturn;
    // Records the depth at the start, so that the return of this call can be told from returns of
    // calls made deeper inside it.
    r.depth = callDepth_;
    run(r, out);
}

// Same power-on as cmdRestart, but goes straight on to run. Breakpoints and watchpoints are not
// touched here, so the new run can stop at them.
void Session::cmdRun(const Words&, TextSink& out) {
    powerOnMachine();
    out.write("Started again: memory from " + program_.name + ", registers and ports cleared.\n");
    Run r;
    r.goal = Goal::kFree;
    run(r, out);
}

// Undoes one recorded step at a time and after each asks whether the command's goal is met. It
// ends at the goal or when no snapshot is left, and reports which.
void Session::cmdReverse(Back back, const Words& words, TextSink& out) {
    // Only step and next can bring a count; dispatch refuses extra words for continue and finish,
    // so theirs stays 1.
    std::uint64_t count = 1;
    const std::string error = countOf(words, count);
    if (!error.empty()) return refuse(out, error);
    // Taken before the loop, because undoing steps changes callDepth_ and the goals compare with
    // the depth at the start.
    const int depth = callDepth_;
    if (back == Back::kFinish && depth <= 0)
        return refuse(out, "Not inside a call: there is no CALL to go back to.\n");
    // An empty history has two causes, told apart by steps_: nothing has run yet, or all the
    // snapshots kept have been used up.
    if (ringCount_ == 0) {
        return refuse(out, steps_ == 0 ? "No step to go back over: the machine is at its start.\n"
                                       : "No step to go back over: the history keeps the last " +
                                             std::to_string(kHistorySteps) +
                                             " steps and they have all been undone.\n");
    }
    std::uint64_t undone = 0;
    std::uint64_t units = 0;
    std::string reason;
    bool reached = false;  // the goal of the command was met
    while (!reached && ringCount_ > 0) {
        // Must be copied before the pop, which puts the earlier state in cpu_. The watchpoints
        // below compare the two.
        const ProcessorState after = cpu_;
        popSnapshot();
        ++undone;
        switch (back) {
            // Every undone step is a unit: with a count of 3 the third pop meets the goal.
            case Back::kStep: reached = ++units >= count; break;
            // From depth 1, undoing a RET gives depth 2, which counts nothing; the pop that undoes
            // its CALL brings back 1 and counts one unit for the whole call.
            case Back::kNext:
                // Back over a RET goes on to before its CALL.
                if (callDepth_ <= depth) reached = ++units >= count;
                break;
            // From depth 2 this stops at depth 1, in the state just before the CALL that opened
            // the current routine.
            case Back::kFinish: reached = callDepth_ < depth; break;
            case Back::kContinue: break;
        }
        // Breakpoints and watchpoints stop only reverse-continue; the other three commands pass
        // over them.
        if (back != Back::kContinue) continue;
        // There is no early exit: when several points match the same step, each adds its line to
        // the reason.
        for (const Point& p : points_) {
            // Disabled points neither stop nor report. The pop has already lowered steps_, so
            // steps_ + 1 in the text below is the step just undone.
            if (!p.enabled) continue;
            // Going back, a watchpoint tells the step that made the change.
            const std::string undid = "Watchpoint " + std::to_string(p.number) + ": step " +
                                      std::to_string(steps_ + 1) + " changed ";
            // Stays empty unless the point matches. Values are shown in the order the program made
            // them, earlier state first, although the machine is moving backwards.
            std::string said;
            if (p.kind == PointKind::kBreak && p.where == cpu_.xPC)
                said = std::string(p.temporary ? "Temporary breakpoint " : "Breakpoint ") +
                       std::to_string(p.number) + " at " + text::three(p.where);
            else if (p.kind == PointKind::kWatchMemory && after.memoria[p.where] != cpu_.memoria[p.where])
                said = undid + "mem " + text::three(p.where) + " " + text::three(cpu_.memoria[p.where]) + " -> " +
                       text::three(after.memoria[p.where]);
            else if (p.kind == PointKind::kWatchPort && after.puertos[p.where] != cpu_.puertos[p.where])
                said = undid + "port " + std::to_string(p.where) + " " + text::three(cpu_.puertos[p.where]) +
                       " -> " + text::three(after.puertos[p.where]);
            else if (p.kind == PointKind::kWatchRegister &&
                     registerValue(after, p.where) != registerValue(cpu_, p.where))
                said = undid + registerName(p.where) + " " + registerText(p.where, registerValue(cpu_, p.where)) +
                       " -> " + registerText(p.where, registerValue(after, p.where));
            if (said.empty()) continue;
            reason += said + ".\n";
            reached = true;
        }
    }
    std::string said = "Went back " + std::to_string(undone) + (undone == 1 ? " step" : " steps");
    // The history ran out before the goal, as when a count is larger than the steps kept. The text
    // tells the true start from the oldest snapshot still held.
    if (!reached) said += steps_ == 0 ? " to the start" : "; no earlier step is kept";
    out.write(reason + said + ". Now after step " + std::to_string(steps_) + ".\n");
    writeStop(out);
}

// Returns a pointer into program_.symbols, to be used at once and not kept, or null after writing
// the message.
const ProgramSymbol* Session::findSymbol(std::string_view word, TextSink& out) const {
    if (!program_.hasSource) {
        refuse(out, "No source: " + text::quoted(word) + " needs the program given as a .asm file.\n");
        return nullptr;
    }
    // The prefix is part of the stored name, so the whole word is put in capitals and compared:
    // "#loop" finds "#LOOP" and never a variable "$LOOP".
    const std::string name = text::upper(word);
    for (const ProgramSymbol& s : program_.symbols)
        if (s.name == name) return &s;
    refuse(out, std::string(word[0] == '#' ? "No label " : "No variable ") + text::quoted(word) + " in " +
                    program_.name + ".\n");
    return nullptr;
}

// Reads all address forms: #LABEL, $VARIABLE, :LINE and a plain number. On false the message has
// been written and `address` is unchanged, so callers just return.
bool Session::resolveAddress(std::string_view word, std::uint8_t& address, TextSink& out) const {
    // An empty word gets a null character here, so word[0] is not read out of range and the word
    // goes on to the number form.
    const char first = word.empty() ? '\0' : word[0];
    if (first == '#' || first == '$') {
        const ProgramSymbol* s = findSymbol(word, out);
        if (s == nullptr) return false;
        // A symbol's value is a wider number than a byte. Without this test the cast below would
        // turn 256 into address 0.
        if (s->value < 0 || s->value > 255) {
            refuse(out, text::quoted(word) + " is " + std::to_string(s->value) + ", which is no address.\n");
            return false;
        }
        address = static_cast<std::uint8_t>(s->value);
        return true;
    }
    if (first == ':') {
        if (!program_.hasSource) {
            refuse(out, "No source: " + text::quoted(word) + " needs the program given as a .asm file.\n");
            return false;
        }
        std::uint64_t line = 0;
        const std::uint64_t lines = program_.sourceLines.size();
        // Lines count from 1, so 0 is refused along with words that are no number.
        if (!text::number(word.substr(1), kMaxCount, line) || line == 0) {
            refuse(out, "Bad line " + text::quoted(word) + ": write :LINE with a line number from 1.\n");
            return false;
        }
        // Told apart from a bad number so the message can give the length of the source.
        if (line > lines) {
            refuse(out, "Line " + std::to_string(line) + " is past the end of " + program_.name + " (" +
                      std::to_string(lines) + " lines).\n");
            return false;
        }
        const SourceSpot* best = nullptr;
        for (const SourceSpot& s : program_.spots)
            if (s.line >= static_cast<int>(line) && (best == nullptr || s.line < best->line)) best = &s;
        if (best == nullptr) {
            refuse(out, "No instruction at or after line " + std::to_string(line) + ".\n");
            return false;
        }
        address = static_cast<std::uint8_t>(best->address);
        return true;
    }
    std::uint64_t v = 0;
    if (!text::number(word, 255, v)) {
        refuse(out, "Bad address " + text::quoted(word) +
                  ": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n");
        return false;
    }
    address = static_cast<std::uint8_t>(v);
    return true;
}

// Breakpoints and watchpoints share this one limit. Callers ask before taking a number from
// nextPoint_, so a refusal uses none up.
bool Session::roomForPoint(TextSink& out) const {
    if (points_.size() < kMaxPoints) return true;
    refuse(out, "At most " + std::to_string(kMaxPoints) + " breakpoints and watchpoints: delete some first.\n");
    return false;
}

// Serves break and tbreak, which differ in the message and in the temporary mark on the point.
void Session::cmdBreak(const Words& words, bool temporary, TextSink& out) {
    const char* name = temporary ? "tbreak" : "break";
    if (words.size() != 2)
        return refuse(out, std::string(name) + " needs one address: " + name +
                               " ADDR (a number, #LABEL or :LINE).\n");
    const std::string_view where = codeAddress(words[1]);
    std::uint8_t address = 0;
    // Both checks come before the point is made, so after a failure points_ and nextPoint_ are as
    // they were.
    if (!resolveAddress(where, address, out) || !roomForPoint(out)) return;
    Point p;
    p.number = nextPoint_++;
    p.kind = PointKind::kBreak;
    p.where = address;
    p.temporary = temporary;
    // Keeps the name the address was given by, in capitals. For a plain number the field stays
    // empty.
    if (where[0] == '#' || where[0] == '$' || where[0] == ':') p.given = text::upper(where);
    points_.push_back(p);
    std::string said = std::string(temporary ? "Temporary breakpoint " : "Breakpoint ") + std::to_string(p.number) +
                       " at " + text::three(address);
    const int line = program_.lineAt(address);
    if (line != 0) said += ", line " + std::to_string(line);
    out.write(said + ".\n");
}

// Tries a port, then a register, then a memory address. The point is filled in locally and stored
// only when everything has been checked, and the answer shows the value now, against which a later
// change can be read.
void Session::cmdWatch(const Words& words, TextSink& out) {
    Point p;
    if (words.size() == 3 && is(words[1], {"port"})) {
        const std::string error = portOf(words[2], p.where);
        if (!error.empty()) return refuse(out, error);
        if (!roomForPoint(out)) return;
        p.kind = PointKind::kWatchPort;
        p.number = nextPoint_++;
        points_.push_back(p);
        out.write("Watchpoint " + std::to_string(p.number) + ": port " + std::to_string(p.where) + " (now " +
                  text::three(cpu_.puertos[p.where]) + ").\n");
        return;
    }
    // The second test catches "watch port" with no number, which would otherwise be looked up as
    // an address.
    if (words.size() != 2 || is(words[1], {"port"}))
        return refuse(out, "watch needs an address, a port or a register: watch ADDR, watch port P, watch R0.\n");
    // Registers come before addresses; a negative index means the word names none, and the address
    // parser gets it.
    const int reg = registerIndex(words[1]);
    if (reg >= 0) {
        if (!roomForPoint(out)) return;
        p.kind = PointKind::kWatchRegister;
        p.where = static_cast<std::uint8_t>(reg);
        p.number = nextPoint_++;
        points_.push_back(p);
        out.write("Watchpoint " + std::to_string(p.number) + ": " + registerName(reg) + " (now " +
                  registerText(reg, registerValue(cpu_, reg)) + ").\n");
        return;
    }
    if (!resolveAddress(words[1], p.where, out) || !roomForPoint(out)) return;
    p.kind = PointKind::kWatchMemory;
    p.number = nextPoint_++;
    points_.push_back(p);
    out.write("Watchpoint " + std::to_string(p.number) + ": mem " + text::three(p.where) + " (now " +
              text::three(cpu_.memoria[p.where]) + ").\n");
}

// The breakpoints and watchpoints that words[1...] number, each checked
// before any is touched; all of them when there are no numbers. False after
// an error message.
bool Session::pointsNamed(const Words& words, std::vector<int>& numbers, TextSink& out) const {
    // Starts at 1 to skip the command word. The numbers are only collected here, so one unknown
    // number makes the whole command change nothing.
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::uint64_t n = 0;
        // The search runs only when the word parsed, so n is never compared after a failed parse.
        const bool known = text::number(words[i], kMaxCount, n) &&
                           std::any_of(points_.begin(), points_.end(),
                                       [n](const Point& p) { return static_cast<std::uint64_t>(p.number) == n; });
        if (!known) {
            refuse(out, "No breakpoint or watchpoint " + text::quoted(words[i]) + ". See info break.\n");
            return false;
        }
        // Drops repeats, so "delete 2 2" deletes once. cmdDelete relies on this: it uses the
        // result of its search without testing it, and a second 2 would no longer be found.
        if (std::find(numbers.begin(), numbers.end(), static_cast<int>(n)) == numbers.end())
            numbers.push_back(static_cast<int>(n));
    }
    // Naming none selects all. The list is still empty when there are no points, which cmdEnable
    // tests for.
    if (words.size() == 1)
        for (const Point& p : points_) numbers.push_back(p.number);
    return true;
}

void Session::cmdDelete(const Words& words, TextSink& out) {
    // Deleting everything is handled here and not through pointsNamed, to give one message in
    // place of one per point.
    if (words.size() == 1) {
        const std::size_t n = points_.size();
        if (n == 0) return refuse(out, "No breakpoints or watchpoints to delete.\n");
        // nextPoint_ is not reset, so numbers of deleted points are not given out again.
        points_.clear();
        out.write("Deleted all " + std::to_string(n) + " breakpoints and watchpoints.\n");
        return;
    }
    std::vector<int> numbers;
    if (!pointsNamed(words, numbers, out)) return;
    // Each number is searched for anew, because erasing from the vector moves the later points and
    // makes earlier iterators invalid.
    for (int n : numbers) {
        const auto it = std::find_if(points_.begin(), points_.end(), [n](const Point& p) { return p.number == n; });
        // Written before the erase, since the kind is read through the iterator.
        out.write(std::string(it->kind == PointKind::kBreak ? "Deleted breakpoint " : "Deleted watchpoint ") +
                  std::to_string(n) + ".\n");
        points_.erase(it);
    }
}

// Serves enable and disable. Points already in the wanted state are listed too, as the command
// names its numbers and not what changed.
void Session::cmdEnable(const Words& words, bool enable, TextSink& out) {
    std::vector<int> numbers;
    if (!pointsNamed(words, numbers, out)) return;
    if (numbers.empty()) return refuse(out, "No breakpoints or watchpoints.\n");
    std::string said = enable ? "Enabled" : "Disabled";
    for (int n : numbers) {
        for (Point& p : points_)
            if (p.number == n) p.enabled = enable;
        said += " " + std::to_string(n);
    }
    out.write(said + ".\n");
}

void Session::cmdInfo(const Words& words, TextSink& out) {
    // Breakpoints and watchpoints live in one list with common numbers, so all these words show
    // the same table.
    if (words.size() == 2 && is(words[1], {"break", "breakpoints", "b", "watch", "watchpoints"}))
        return writeBreakpoints(out);
    if (words.size() == 2 && is(words[1], {"regs", "registers", "r", "reg"})) return writeRegisters(out);
    // Passes a list of one word, which is the form in which cmdDisplay shows the displays and adds
    // none.
    if (words.size() == 2 && is(words[1], {"display"})) return cmdDisplay({words[1]}, out);
    refuse(out, "info shows: info break (breakpoints and watchpoints), info registers (i r), info display.\n");
}

// Tries mem and port first, as they take an extra word, then flags and registers. Values go
// straight into cpu_: no step is counted and no snapshot is taken for the change.
void Session::cmdSet(const Words& words, TextSink& out) {
    if (words.size() >= 2 && is(words[1], {"mem"})) {
        // The words are set, mem, the address and then the values, so fewer than four means that
        // no value was given.
        if (words.size() < 4)
            return refuse(out, "set mem needs an address and at least one value: set mem ADDR V...\n");
        std::uint8_t address = 0;
        if (!resolveAddress(words[2], address, out)) return;
        const std::size_t count = words.size() - 3;
        // Two values from address 254 end at 255 and pass (254 + 2 = 256); three give 257 and are
        // refused. The test also keeps the count within the values array below.
        if (address + count > static_cast<std::size_t>(kMemorySize))
            return refuse(out, std::to_string(count) + " values from " + text::three(address) +
                                   " run past address 255; nothing was set.\n");
        std::uint8_t values[kMemorySize];
        // All values are parsed before memory is written, so a bad third value does not leave the
        // first two set.
        for (std::size_t i = 0; i < count; ++i) {
            const std::string error = byteOf(words[3 + i], "value", values[i]);
            if (!error.empty()) return refuse(out, error);
        }
        std::string said = "mem " + text::three(address);
        // The last address written: three values from 200 end at 200 + 3 - 1 = 202.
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
        if (words.size() != 4) return refuse(out, "set port needs a port and a value: set port P V.\n");
        // The value is parsed only when the port was good, so the message is about the first bad
        // word. The port array is written after both.
        std::string error = portOf(words[2], port);
        if (error.empty()) error = byteOf(words[3], "value", value);
        if (!error.empty()) return refuse(out, error);
        cpu_.puertos[port] = value;
        out.write("port " + std::to_string(port) + " = " + text::three(value) + ".\n");
        return;
    }
    // Whatever is left takes exactly one value.
    if (words.size() != 3)
        return refuse(out, "set needs a target and a value: set R0..R3|PC|SP|S|Z|C|RSI V, set mem ADDR V..., "
                           "set port P V.\n");
    const std::string target = text::upper(words[1]);
    std::uint8_t value = 0;
    static const struct {
        const char* name;
        std::uint8_t bit;
    } kFlags[3] = {{"S", kFlagS}, {"Z", kFlagZ}, {"C", kFlagC}};
    // The flags are bits of one byte, not bytes of their own, so they are handled apart from the
    // registers and accept only 0 or 1.
    for (const auto& f : kFlags) {
        if (target != f.name) continue;
        std::uint64_t v = 0;
        if (!text::number(words[2], 1, v))
            return refuse(out, "Bad flag value " + text::quoted(words[2]) + ": a flag is 0 or 1.\n");
        // Sets or clears the one bit and keeps the others. The cast is needed because the
        // operators work in int.
        cpu_.xRS = static_cast<std::uint8_t>(v != 0 ? cpu_.xRS | f.bit : cpu_.xRS & ~f.bit);
        out.write(std::string(f.name) + " = " + std::to_string(v) + ".\n");
        return;
    }
    // Points at the byte to change inside cpu_, so the parsing and the message below are shared by
    // all the registers. Null means an unknown name.
    std::uint8_t* reg = nullptr;
    // The names are compared in full first, so the digit taken from the second letter can only be
    // 0 to 3, within REG.
    if (target == "R0" || target == "R1" || target == "R2" || target == "R3") reg = &cpu_.REG[target[1] - '0'];
    else if (target == "PC") reg = &cpu_.xPC;
    else if (target == "SP") reg = &cpu_.xSP;
    else if (target == "RSI") reg = &cpu_.xRSI;
    if (reg == nullptr)
        return refuse(out, "Unknown register " + text::quoted(words[1]) +
                               ": set R0..R3, PC, SP, S, Z, C, RSI, mem or port.\n");
    // PC holds an address, so it also takes #LABEL, $VARIABLE and :LINE; the other registers take
    // a plain number.
    if (target == "PC") {
        if (!resolveAddress(words[2], value, out)) return;
    } else {
        const std::string error = byteOf(words[2], "value", value);
        if (!error.empty()) return refuse(out, error);
    }
    *reg = value;
    std::string said = target + " = " + text::three(value) + ".";
    // Moving PC away lets a machine stopped at an unimplemented instruction go on. Any other halt
    // stays in force.
    if (target == "PC" && halt_ == Halt::kUnimplemented) {
        halt_ = Halt::kNone;
        said += " The machine goes on from there.";
    }
    out.write(said + "\n");
    // A new PC means another next instruction, so the place is shown again.
    if (target == "PC") writeWhere(out);
}

// Replaces the whole input list of a port; values are not added to the earlier ones. With only a
// port the list becomes empty, which is how input is removed.
void Session::cmdInput(const Words& words, TextSink& out) {
    if (words.size() < 2)
        return refuse(out, "input needs a port and its values: input P V... (no values: no input).\n");
    std::uint8_t port = 0;
    std::string error = portOf(words[1], port);
    if (!error.empty()) return refuse(out, error);
    // Collected apart from the port's list, so that a bad value leaves the earlier input as it
    // was.
    std::vector<std::uint8_t> values;
    for (std::size_t i = 2; i < words.size(); ++i) {
        std::uint8_t v = 0;
        error = byteOf(words[i], "value", v);
        if (!error.empty()) return refuse(out, error);
        values.push_back(v);
    }
    inputValues_[port] = std::move(values);
    // Reading starts again from the first value; the old position could lie beyond the end of a
    // shorter list.
    inputs_.port[port].next = 0;
    // Comes after the assignment because the moved vector brings its own storage, different from
    // that of the old list.
    bindInputs();
    // Asks the stored list for its size, because `values` has been moved from.
    const std::size_t n = inputValues_[port].size();
    if (n == 0) {
        out.write("Port " + std::to_string(port) + ": no input; IN reads what the port holds.\n");
        return;
    }
    out.write("Port " + std::to_string(port) + ": IN reads " + std::to_string(n) + (n == 1 ? " value" : " values") +
              " in turn; after them it reads what the port holds.\n");
}

// Switches a flag and nothing else, so steps that have already run are not printed afterwards.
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
    refuse(out, "trace takes on or off.\n");
}

// Does the power-on of cmdRun without the run that follows it, so the user can step from the
// beginning.
void Session::cmdRestart(TextSink& out) {
    powerOnMachine();
    out.write("Restarted: memory from " + program_.name +
              ", registers and ports cleared;\ninputs from their first value, breakpoints kept.\n");
    writeStop(out);
}

// Turns a word into something expressionValue can show again and again. On false the message has
// been written, and `e` may be partly filled and must not be used.
bool Session::parseExpression(std::string_view word, Expression& e, TextSink& out) const {
    const int reg = registerIndex(word);
    if (reg >= 0) {
        e.kind = Expression::Kind::kRegister;
        e.index = reg;
        e.text = registerName(reg);
        return true;
    }
    // Here the star asks for the byte at an address, while codeAddress drops it as mere spelling.
    // A lone star goes on to the final message.
    if (word.size() > 1 && word[0] == '*') {
        e.kind = Expression::Kind::kByte;
        if (!resolveAddress(word.substr(1), e.address, out)) return false;
        // "mem 200", and the name it was given by when it was no number.
        e.text = "mem " + text::three(e.address);
        // The length test above makes word[1] valid. "*#data" at address 200 is shown as "mem 200
        // (#DATA)".
        const char first = word[1];
        if (first == '#' || first == '$' || first == ':') e.text += " (" + text::upper(word.substr(1)) + ")";
        return true;
    }
    if (!word.empty() && (word[0] == '#' || word[0] == '$')) {
        const ProgramSymbol* s = findSymbol(word, out);
        if (s == nullptr) return false;
        e.kind = Expression::Kind::kSymbol;
        // Keeps the symbol's value itself, not the memory it may point to: if $X is 200, "print
        // $X" shows 200, and "print *$X" shows the byte at 200.
        e.index = s->value;
        e.text = s->name;
        return true;
    }
    refuse(out, "Cannot print " + text::quoted(word) +
                    ": give a register or flag (R0..R3, PC, SP, RSI, S, Z, C), $VARIABLE, #LABEL, "
                    "or *ADDR for the byte at ADDR.\n");
    return false;
}

// Registers and memory are read from cpu_ at each call, so a stored display shows the machine as
// it is now. A symbol shows the value saved when it was parsed.
std::string Session::expressionValue(const Expression& e) const {
    // Gives one byte in three forms: 77 comes with 0x4D and 01001101.
    auto byteForms = [](int v) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", v & 255);
        std::string bits(8, '0');
        // Goes from the highest bit, 128, down to 1, so position 0 of the text is the leftmost
        // bit.
        for (int k = 0; k < 8; ++k)
            if (v & (128 >> k)) bits[static_cast<std::size_t>(k)] = '1';
        return text::three(v) + "  " + hex + "  " + bits;
    };
    switch (e.kind) {
        case Expression::Kind::kRegister: {
            const int v = registerValue(cpu_, e.index);
            // A flag is one bit, so hexadecimal and binary forms would add nothing.
            if (registerIsFlag(e.index)) return e.text + " = " + std::to_string(v);
            return e.text + " = " + byteForms(v);
        }
        case Expression::Kind::kSymbol:
            // A variable may hold any number; a byte shows in three digits.
            return e.text + " = " + (e.index >= 0 && e.index <= 255 ? text::three(e.index) : std::to_string(e.index));
        // Leaves the switch for the return below it, so the function also ends in a return after
        // the last case.
        case Expression::Kind::kByte: break;
    }
    return e.text + " = " + byteForms(cpu_.memoria[e.address]);
}

void Session::cmdPrint(const Words& words, TextSink& out) {
    if (words.size() != 2)
        return refuse(out, "print needs one thing to print: print R0, print Z, print $VAR, print #LABEL, "
                           "print *ADDR.\n");
    Expression e;
    // parseExpression has explained the failure, so nothing more is written.
    if (!parseExpression(words[1], e, out)) return;
    out.write(expressionValue(e) + "\n");
}

void Session::cmdExamine(const Words& words, TextSink& out) {
    // x/N ADDR: N bytes from ADDR (N 1 to 256); a format letter after N
    // (x/4x, x/3i, x/2d) is taken, as every byte is shown in every form.
    std::uint64_t count = 1;
    const std::string_view c = words[0];
    // A word longer than the plain "x" got here through the "x/" test in dispatch, so two
    // characters can be cut off.
    if (c.size() > 1) {
        std::string_view n = c.substr(2);
        // Setting bit 0x20 turns a capital letter into a small one and leaves digits unchanged.
        // Letters are taken off the end one by one, so "4X" becomes "4".
        while (!n.empty() && std::string_view("xdiub").find(static_cast<char>(n.back() | 0x20)) !=
                                  std::string_view::npos)
            n.remove_suffix(1);
        // Nothing but letters, or nothing at all, after the slash: "x/" and "x/i" show one byte.
        if (n.empty()) count = 1;
        else if (!text::number(n, kMemorySize, count) || count == 0)
            return refuse(out, "Bad count in " + text::quoted(c) + ": write x/N ADDR with N from 1 to 256.\n");
    }
    // Checked after the count, so in a command with both mistakes the bad count is reported.
    if (words.size() != 2) return refuse(out, "x needs one address: x/N ADDR (N bytes from ADDR).\n");
    std::uint8_t from = 0;
    if (!resolveAddress(codeAddress(words[1]), from, out)) return;
    writeExamine(from, static_cast<int>(count), out);
}

// Alone it shows the stored displays; with one word it adds another. cmdInfo uses the first form.
void Session::cmdDisplay(const Words& words, TextSink& out) {
    if (words.size() == 1) {
        if (displays_.empty()) return out.write("No displays.\n");
        return writeDisplays(out);
    }
    if (words.size() != 2)
        return refuse(out, "display takes one thing to show after every stop: display R0, display *ADDR.\n");
    // Uses the number kMaxPoints again but counts displays alone, so breakpoints take no room from
    // them.
    if (displays_.size() >= kMaxPoints)
        return refuse(out, "At most " + std::to_string(kMaxPoints) + " displays: undisplay some first.\n");
    Display d;
    // Parsed before a number is taken, so a bad expression uses none up.
    if (!parseExpression(words[1], d.expression, out)) return;
    d.number = nextDisplay_++;
    displays_.push_back(d);
    // Shown at once, with the number that undisplay needs.
    out.write(std::to_string(d.number) + ": " + expressionValue(d.expression) + "\n");
}

void Session::cmdUndisplay(const Words& words, TextSink& out) {
    if (words.size() == 1) {
        const std::size_t n = displays_.size();
        if (n == 0) return refuse(out, "No displays to delete.\n");
        // nextDisplay_ goes on from where it was, so a later display gets a new number.
        displays_.clear();
        out.write("Deleted all " + std::to_string(n) + (n == 1 ? " display.\n" : " displays.\n"));
        return;
    }
    std::vector<int> numbers;
    // All the numbers are checked before any display is erased, so an unknown one leaves them all
    // in place.
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::uint64_t n = 0;
        const bool known = text::number(words[i], kMaxCount, n) &&
                           std::any_of(displays_.begin(), displays_.end(),
                                       [n](const Display& d) { return static_cast<std::uint64_t>(d.number) == n; });
        if (!known) return refuse(out, "No display " + text::quoted(words[i]) + ". See display.\n");
        // Repeats are kept in this list, unlike in pointsNamed; the loop below has to allow for a
        // number whose display is already gone.
        numbers.push_back(static_cast<int>(n));
    }
    for (int n : numbers) {
        const auto it =
            std::find_if(displays_.begin(), displays_.end(), [n](const Display& d) { return d.number == n; });
        if (it == displays_.end()) continue;  // named twice
        // Erasing moves the later displays, so the next number is searched for from the beginning.
        displays_.erase(it);
        out.write("Deleted display " + std::to_string(n) + ".\n");
    }
}

}  // namespace zorvi::debugger

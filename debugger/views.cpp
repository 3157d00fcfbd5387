// What the inspecting commands show: registers, memory, ports, the stack,
// the code around PC, the breakpoints and the help.
#include <algorithm>
#include <cstdio>

#include "registers.h"
#include "session.h"
#include "text.h"
#include "zorvi/disassembler.h"

namespace zorvi::debugger {

namespace {

using Words = std::vector<std::string_view>;

// Bit 7 comes first, since 128 >> k runs from 128 down to 1: the value 5 gives "00000101".
std::string binary(std::uint8_t v) {
    std::string s(8, '0');
    for (int k = 0; k < 8; ++k)
        if (v & (128 >> k)) s[static_cast<std::size_t>(k)] = '1';
    return s;
}

// Text already at or beyond the width is returned whole, so a long entry pushes its row out of
// line instead of losing characters.
std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// One command as help shows it. writeHelp adds the full stop after summary, so the summaries carry
// none, while detail is printed as it stands and needs its own line ends.
struct HelpEntry {
    const char* name;
    const char* usage;
    const char* summary;
    const char* detail;  // more lines for help COMMAND, each ended by a line end, or ""
};

// The order here is the order of both the help list and commandNames. Each name has to equal what
// canonicalCommand returns for that command, or writeHelp won't find its entry. The limits in the
// texts (10000 steps kept, 1000000 steps in a run) repeat kHistorySteps and kDefaultMaxSteps by
// hand and must be changed along with them.
constexpr HelpEntry kHelp[] = {
    {"step", "step [N], s, si", "run N instructions (1), into calls",
     "Stops early at a breakpoint, a watchpoint, STOP or a code that is no\ninstruction. "
     "Landing on a breakpoint is told.\n"},
    {"next", "next [N], n, ni", "like step, but a CALL up to its RET is one step",
     "Stops early inside the call at a breakpoint or a watchpoint.\n"
     "Over a CALL it shows what the whole call changed.\n"},
    {"continue", "continue, c, cont", "run to a breakpoint, a watchpoint or the end",
     "The end is STOP or a code that is no instruction.\n"
     "At most --max-steps steps (1000000 unless the command line says otherwise).\n"},
    {"until", "until ADDR, u ADDR", "run until PC is ADDR", "ADDR is a number, #LABEL, $VARIABLE or :LINE.\n"},
    {"finish", "finish, fin", "run until the RET of the call the machine is in",
     "It shows what the rest of the call changed.\n"},
    {"reverse-step", "reverse-step [N], rs", "undo the last N steps (1)",
     "The last 10000 steps are kept; restart forgets them.\n"
     "Commands that change the machine (set, input) are not undone, but a step\n"
     "taken before them is undone to the state before that step.\n"},
    {"reverse-next", "reverse-next [N], rn", "undo N steps, a CALL up to its RET as one", ""},
    {"reverse-continue", "reverse-continue, rc", "go back to a breakpoint or a watched change",
     "Or as far back as the history goes.\n"},
    {"reverse-finish", "reverse-finish", "go back to the CALL of the call the machine is in", ""},
    {"run", "run, r", "start the program again and continue", ""},
    {"break", "break ADDR, b ADDR", "stop when PC gets to ADDR",
     "ADDR is a number (0 to 255, or 0x and hex digits), #LABEL, $VARIABLE or :LINE.\n"
     ":LINE is the first instruction on that source line or after it.\n"
     "break *ADDR is the same.\nA run that starts on a breakpoint first takes its step.\n"},
    {"tbreak", "tbreak ADDR", "a breakpoint deleted when it stops the machine", ""},
    {"watch", "watch ADDR|port P|R", "stop when a byte, a port or a register changes",
     "watch port P also stops when P is written with the value it holds.\n"
     "R is R0 to R3, PC, SP, RSI or a flag S, Z, C.\n"},
    {"delete", "delete [N...], d, del", "delete breakpoints and watchpoints (no N: all)", ""},
    {"disable", "disable [N...]", "turn breakpoints and watchpoints off (no N: all)", ""},
    {"enable", "enable [N...]", "make them stop again (no N: all)", ""},
    {"info", "info WHAT, i WHAT", "WHAT: break, registers (i r) or display",
     "info break: the breakpoints and watchpoints, numbered, on or off\n"
     "info registers: the registers and flags, as regs\n"
     "info display: what display shows after every stop\n"},
    {"print", "print WHAT, p WHAT", "a register, a flag, $VAR, #LABEL, or *ADDR",
     "*ADDR is the byte at ADDR: p *200, p *$TABLE.\n"},
    {"x", "x/N ADDR", "N bytes from ADDR (1), as mem shows them", ""},
    {"display", "display [WHAT]", "print WHAT after every stop (alone: all of them)", ""},
    {"undisplay", "undisplay [N...]", "stop displaying (no N: all)", ""},
    {"bt", "bt, backtrace", "PC and the return address of every open call",
     "The calls are counted: each CALL run opens one, each RET closes one.\n"},
    {"regs", "regs", "registers and flags", ""},
    {"mem", "mem A [B], m A [B]", "bytes A to B in decimal, hex and as instructions", ""},
    {"ports", "ports", "the ten ports and their inputs", ""},
    {"stack", "stack", "the bytes on the stack, from SP+1 to 255", ""},
    {"list", "list [ADDR], l [ADDR]", "the instructions around PC (or ADDR), with source",
     "=> marks PC, * a breakpoint.\n"},
    {"set", "set WHAT V...", "change a register, a flag, memory or a port",
     "set R0 V, set R1 V, set R2 V, set R3 V, set SP V, set RSI V: a value 0 to 255\n"
     "set PC ADDR: also #LABEL, $VARIABLE or :LINE\n"
     "set S 0|1, set Z 0|1, set C 0|1: a flag\n"
     "set mem ADDR V...: bytes from ADDR on\n"
     "set port P V: port P (0 to 9)\n"},
    {"input", "input P V...", "the values that IN reads from port P, in turn",
     "Each IN from port P first puts the next value into the port; after the last\n"
     "one, IN reads what the port holds. input P alone drops the values.\n"},
    {"trace", "trace on|off", "print zorvi's own text for every step", ""},
    {"restart", "restart", "start the program again", "Breakpoints and inputs are kept; memory comes from the program again.\n"},
    {"quit", "quit, q", "leave the debugger", ""},
    {"help", "help [COMMAND], h", "this list, or more on one command",
     "An empty line repeats the last command that succeeded.\n"},
};

}  // namespace

std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const HelpEntry& e : kHelp) names.emplace_back(e.name);
    return names;
}

// Takes the memory as a parameter, but the source line comes from the program by address alone.
// After the program has modified itself, the decoded instruction and the source text beside it can
// therefore differ. lineAt gives 0 for an address without a line, and then the text ends after the
// instruction.
std::string Session::instructionLine(const std::uint8_t* memory, int address) const {
    std::string s = text::three(address) + "  " + text::instruction(memory, address);
    const int line = program_.lineAt(address);
    if (line != 0) s = padded(std::move(s), 24) + "line " + std::to_string(line) + ": " +
                       std::string(text::trim(program_.lineText(line)));
    return s;
}

void Session::writeRegisters(TextSink& out) const {
    std::string s;
    for (int r = 0; r < 4; ++r) s += "R" + std::to_string(r) + " " + text::three(cpu_.REG[r]) + "  ";
    s += "PC " + text::three(cpu_.xPC) + "  SP " + text::three(cpu_.xSP) + "\n";
    // Comparing with 0 turns a flag's bit, whatever its place in xRS, into a plain 0 or 1.
    s += "S " + std::to_string((cpu_.xRS & kFlagS) != 0) + "  Z " + std::to_string((cpu_.xRS & kFlagZ) != 0) +
         "  C " + std::to_string((cpu_.xRS & kFlagC) != 0) + "  RSI " + std::to_string(cpu_.xRSI) + "\n";
    out.write(s);
}

// Checks the words and leaves the output to writeExamine. Both addresses are included, so mem 10
// 12 asks for 12 - 10 + 1 = 3 bytes, and with one address the range is that single byte.
void Session::writeMemory(const Words& words, TextSink& out) const {
    if (words.size() < 2 || words.size() > 3) return refuse(out, "mem needs one or two addresses: mem A [B].\n");
    std::uint8_t from = 0;
    // resolveAddress has already written the error when it returns false, so a second message here
    // would be one too many.
    if (!resolveAddress(words[1], from, out)) return;
    std::uint8_t to = from;
    if (words.size() == 3 && !resolveAddress(words[2], to, out)) return;
    if (to < from)
        return refuse(out, "mem " + text::three(from) + " " + text::three(to) +
                               ": the second address is below the first.\n");
    writeExamine(from, to - from + 1, out);
}

// Shows count bytes from an address on, stopping at the end of memory. From 250 with a count of
// 10, the last address asked for is 259, so six rows up to 255 appear and then the note that
// memory ends.
void Session::writeExamine(int from, int count, TextSink& out) const {
    const int to = std::min(from + count - 1, kMemorySize - 1);
    std::string s = "addr  dec  hex   as an instruction\n";
    for (int a = from; a <= to; ++a) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", cpu_.memoria[a]);
        // The decoding starts afresh at each byte, not only where an instruction begins, so rows
        // that fall on an operand show what that byte would mean as a code.
        s += text::three(a) + "   " + text::three(cpu_.memoria[a]) + "  " + hex + "  " +
             text::instruction(cpu_.memoria, a) + "\n";
    }
    if (from + count - 1 > to) s += "(memory ends at 255)\n";
    out.write(s);
}

void Session::writePorts(TextSink& out) const {
    std::string s;
    for (int p = 0; p < kPortCount; ++p) {
        s += "port " + std::to_string(p) + "  " + text::three(cpu_.puertos[p]) + "  " + binary(cpu_.puertos[p]);
        const PortInput& in = inputs_.port[p];
        // The whole list is shown, with values already consumed, and next tells how many of them
        // IN has taken. A port without a list gets no input part.
        if (in.count != 0) {
            s += "  input";
            for (std::size_t i = 0; i < in.count; ++i) s += " " + std::to_string(in.values[i]);
            s += " (" + std::to_string(in.next) + " read)";
        }
        s += "\n";
    }
    out.write(s);
}

// SP names the next free slot and the stack grows down from 255, so the bytes in use are SP+1 to
// 255. With SP 253 there are 255 - 253 = 2 bytes, at 254 and 255, and the lowest address is the
// top.
void Session::writeStack(TextSink& out) const {
    if (cpu_.xSP == 255) {
        out.write("SP 255: the stack is empty.\n");
        return;
    }
    const int bytes = 255 - cpu_.xSP;
    std::string s = "SP " + text::three(cpu_.xSP) + ": " + std::to_string(bytes) +
                    (bytes == 1 ? " byte" : " bytes") + " on the stack, the top first\n";
    // The counter has to be an int: an eight-bit one would wrap from 255 to 0 and the loop would
    // not end.
    for (int a = cpu_.xSP + 1; a <= 255; ++a) s += text::three(a) + "  " + text::three(cpu_.memoria[a]) + "\n";
    out.write(s);
}

// Builds the listing in two halves: up to four instructions that end at or before the center, then
// up to six from the center on. The center is PC unless an address is given.
void Session::writeList(const Words& words, TextSink& out) const {
    if (words.size() > 2) {
        return refuse(out, "list takes at most one address: list [ADDR].\n");
    }
    std::uint8_t center = cpu_.xPC;
    if (words.size() == 2 && !resolveAddress(words[1], center, out)) return;
    // Where instructions start: the assembler knows it for source; for an
    // image, a walk from address 0 as the disassembler does it.
    std::vector<int> starts;
    if (program_.hasSource) {
        for (const SourceSpot& s : program_.spots) starts.push_back(s.address);
    } else {
        for (int a = 0; a < kMemorySize;) {
            starts.push_back(a);
            const disassembler::WalkLine w = disassembler::disassembleAt(cpu_.memoria, a);
            // An unknown code still advances by the size codeInfo gives for it, so the walk gets
            // past data bytes. One wrong size would shift the starts that follow.
            a += w.known ? w.size : codeInfo(cpu_.memoria[a]).size;
        }
    }
    constexpr int kBefore = 4;
    constexpr int kFromCenter = 6;
    std::vector<int> shown;
    for (int a : starts) {
        const int size = codeInfo(cpu_.memoria[a]).size;
        // An instruction reaching over the center is left out, because the second half decodes
        // from the center itself. With the center at 10, a two-byte instruction at 9 ends at 11
        // and is dropped, while one at 8 ends at 10 and stays.
        if (a + size <= center) shown.push_back(a);
    }
    // Keeps the last four. The size test has to come first, as shown.end() - kBefore would point
    // before the start of a shorter list.
    if (shown.size() > static_cast<std::size_t>(kBefore)) shown.erase(shown.begin(), shown.end() - kBefore);
    // With source, the listing ends where the assembled program does.
    for (int a = center, n = 0; a < kMemorySize && n < kFromCenter; ++n) {
        // The center is exempt, so a PC that has left the assembled program still gets its row.
        if (program_.hasSource && a != center && program_.lineAt(a) == 0) break;
        shown.push_back(a);
        a += codeInfo(cpu_.memoria[a]).size;
    }
    std::string s;
    for (int a : shown) {
        bool isBreak = false;
        // Disabled breakpoints get the star as well, since enabled is not looked at; watchpoints
        // do not.
        for (const Point& p : points_) isBreak = isBreak || (p.kind == PointKind::kBreak && p.where == a);
        s += std::string(a == cpu_.xPC ? "=>" : "  ") + (isBreak ? "*" : " ") + instructionLine(cpu_.memoria, a) +
             "\n";
    }
    out.write(s);
}

void Session::writeBreakpoints(TextSink& out) const {
    if (points_.empty()) {
        out.write("No breakpoints or watchpoints.\n");
        return;
    }
    // The columns are 5, 12 and 5 characters wide. The type and on/off texts below carry their own
    // trailing spaces to match, so a new type name must be filled up to 12.
    std::string s = "Num  Type        On   Where\n";
    for (const Point& p : points_) {
        s += padded(std::to_string(p.number), 5);
        const std::string on = p.enabled ? "yes  " : "no   ";
        switch (p.kind) {
            case PointKind::kBreak: {
                s += std::string(p.temporary ? "tbreak      " : "breakpoint  ") + on + text::three(p.where);
                const int line = program_.lineAt(p.where);
                // given is the address as the command spelled it, shown beside the number it
                // resolved to; it is empty when there is nothing to add.
                if (!p.given.empty()) s += " " + p.given;
                if (line != 0) s += ", line " + std::to_string(line);
                break;
            }
            case PointKind::kWatchMemory: s += "watch       " + on + "mem " + text::three(p.where); break;
            case PointKind::kWatchPort: s += "watch       " + on + "port " + std::to_string(p.where); break;
            case PointKind::kWatchRegister: s += "watch       " + on + registerName(p.where); break;
        }
        s += "\n";
    }
    out.write(s);
}

// Values are worked out at the time of the call, so each stop shows the machine as it stands then.
// Without displays the text is empty.
void Session::writeDisplays(TextSink& out) const {
    std::string s;
    for (const Display& d : displays_) s += std::to_string(d.number) + ": " + expressionValue(d.expression) + "\n";
    out.write(s);
}

// Lists the open calls from the innermost kept one outwards, after the current instruction as #0.
void Session::writeBacktrace(TextSink& out) const {
    std::string s = "#0  " + instructionLine(cpu_.memoria, cpu_.xPC) + "\n";
    // callDepth_ goes on counting when frames_ is full, and the difference is the number of calls
    // left out. At depth 260 with 256 frames, the note says 4. They are the innermost ones, so it
    // stands between #0 and #1.
    if (callDepth_ > static_cast<int>(frames_.size()))
        s += "(" + std::to_string(callDepth_ - static_cast<int>(frames_.size())) +
             " inner calls are not kept)\n";
    int level = 1;
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it, ++level) {
        const int back = it->slot;
        // The return address is read from memory now, not remembered from the CALL. If the program
        // or a set command has overwritten that stack slot, the new value is shown. The address
        // after "called at" does come from the frame.
        std::string line = "#" + std::to_string(level) + "  return to " + text::three(cpu_.memoria[back]) +
                           " (mem " + text::three(back) + "), called at " + text::three(it->call);
        const int source = program_.lineAt(it->call);
        if (source != 0) line += ", line " + std::to_string(source);
        s += line + "\n";
    }
    out.write(s);
}

// Alone it lists the commands in table order; with one word it prints that command's entry.
// Unknown names and extra words fall through to the refusal at the end.
void Session::writeHelp(const Words& words, TextSink& out) const {
    if (words.size() == 1) {
        std::string s = "Commands (an empty line repeats the last one that succeeded):\n";
        for (const HelpEntry& e : kHelp) s += "  " + padded(e.usage, 26) + "  " + e.summary + "\n";
        s += "Addresses: a number (0 to 255, or 0x and hex), #LABEL, $VARIABLE or :LINE.\n";
        out.write(s);
        return;
    }
    if (words.size() == 2) {
        // Other spellings are turned into the full name first, so help si finds the entry for
        // step.
        std::string name = canonicalCommand(words[1]);
        // x is typed with its count attached, as in x/8, which may not be recognized as a command
        // name. Or-ing with 0x20 lets X/8 match too, and the size test comes before the second
        // character is read.
        if (name.empty() && words[1].size() > 1 && (words[1][0] | 0x20) == 'x' && words[1][1] == '/') name = "x";
        for (const HelpEntry& e : kHelp) {
            // name is a std::string, so this compares the characters, not the pointers.
            if (e.name != name) continue;
            out.write(std::string(e.usage) + "\n  " + e.summary + ".\n" + e.detail);
            return;
        }
    }
    refuse(out, "No help for " + text::quoted(words.size() > 1 ? words[1] : words[0]) +
                    ". Type help for the commands.\n");
}

}  // namespace zorvi::debugger

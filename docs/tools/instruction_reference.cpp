// Writes the instruction table of docs/instruction-set.md from the
// instruction set in common/: codes, sizes, source forms, trace texts and
// operand kinds. Only the effect and flag columns are written here, by
// instruction family.
//
//   zorvi_instruction_reference                 print the table
//   zorvi_instruction_reference --check FILE    exit 1 if FILE's table differs
//   zorvi_instruction_reference --update FILE   rewrite FILE's table
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "instruction_set.h"

namespace {

const char kBegin[] = "<!-- BEGIN generated instruction table: zorvi_instruction_reference --update -->\n";
const char kEnd[] = "<!-- END generated instruction table -->\n";

struct Description {
    std::string effect;
    std::string flags;
};

std::string reg(int r) { return "R" + std::to_string(r); }

// Effect and flags of one code, by family. n is the operand byte, mem[x]
// the memory byte at address x, port[x] port x.
Description describe(int code) {
    const int a = (code % 16) / 4, b = code % 4, r = code % 4;
    const std::string zero = "Z := result = 0";
    if (code < 16) return {reg(b) + " := " + reg(a), ""};
    if (code < 32) return {reg(b) + " := mem[" + reg(a) + "]", ""};
    if (code < 48) return {"mem[" + reg(b) + "] := " + reg(a), ""};
    if (code < 64) return {"compare " + reg(a) + " with " + reg(b), "S := " + reg(a) + " > " + reg(b) + "; Z := " + reg(a) + " = " + reg(b)};
    if (code < 80) return {reg(b) + " := " + reg(a) + " + " + reg(b), "C := sum > 255; Z := sum = 0 (before it is cut to 8 bits)"};
    if (code >= 96 && code < 112) return {reg(b) + " := " + reg(a) + " − " + reg(b), "C := " + reg(a) + " < " + reg(b) + "; Z := " + reg(a) + " = " + reg(b)};
    if (code >= 128 && code < 132) return {"mem[SP] := " + reg(r) + "; SP := SP − 1", ""};
    if (code >= 132 && code < 136) return {"SP := SP + 1; " + reg(r) + " := mem[SP]", ""};
    if (code >= 136 && code < 140) return {reg(r) + " := NOT " + reg(r) + " (every bit inverted)", zero};
    if (code >= 140 && code < 144) return {reg(r) + " := 0", "S, Z, C := 0"};
    if (code >= 176 && code < 180) return {reg(r) + " := " + reg(r) + " + 1", "S := 0; Z := result = 0; C := it was 255"};
    if (code >= 180 && code < 184) return {reg(r) + " := " + reg(r) + " − 1", "S := 0; Z := result = 0; C := it was 0"};
    if (code >= 208 && code < 212) return {reg(r) + " := n", ""};
    if (code >= 212 && code < 216) return {reg(r) + " := mem[n]", ""};
    if (code >= 216 && code < 220) return {"mem[n] := " + reg(r), ""};
    switch (code) {
        case 148: return {"R0 := mem[R1]; then R1 := R1 + 1", ""};
        case 149: return {"mem[R2] := R0; then R2 := R2 + 1", ""};
        case 150: return {"mem[R2] := mem[R1]; then R0, R1 and R2 each + 1", ""};
        case 156: return {"R0 := R0 AND R1", zero};
        case 157: return {"R0 := R0 OR R1", zero};
        case 158: return {"R0 := R0 XOR R1", zero};
        case 160: return {"PC := R0 (a jump to the address in R0)", ""};
        case 161: return {"SP := R0", ""};
        case 162: return {"RI := R0", ""};
        case 163: return {"RE := R0", ""};
        case 164: return {"I := 1 (bit 0 of RSI)", ""};
        case 165: return {"I := 0", ""};
        case 166: return {"E := 1 (bit 1 of RSI)", ""};
        case 167: return {"E := 0", ""};
        case 168: return {"SP := SP + 1; PC := mem[SP]", ""};
        case 169: return {"pause 1 ms", ""};
        case 170: return {"end of the run: prints ----STOP----", ""};
        case 174: return {"R0 := port[R1]", ""};
        case 175: return {"port[R1] := R0", ""};
        case 192: return {"mem[SP] := address after the CALL; SP := SP − 1; PC := n", ""};
        case 193: return {"PC := n", ""};
        case 194: return {"if Z = 1: PC := n", ""};
        case 195: return {"if Z = 0: PC := n", ""};
        case 196: return {"if C = 1: PC := n", ""};
        case 197: return {"if C = 0: PC := n", ""};
        case 198: return {"if S = 1: PC := n", ""};
        case 199: return {"if S = 0: PC := n", ""};
        case 200: return {"R0 := R0 shifted left by n mod 32 bits (zeros come in)", zero};
        case 201: return {"R0 := R0 shifted right by n mod 32 bits (zeros come in)", zero};
        case 202: return {"R0 := R0 AND n", zero};
        case 203: return {"R0 := R0 OR n", zero};
        case 204: return {"R0 := R0 XOR n", zero};
        case 205: return {"R0 := port[n]", zero};
        case 206: return {"port[n] := R0", ""};
        case 207: return {"compare R0 with n", "S := R0 > n; Z := R0 = n"};
        case 220: return {"pause n ms", ""};
        default: return {"?", "?"};
    }
}

// The trace text with its operand shown as n.
std::string traceText(const zorvi::InstructionRow& row) {
    std::string text = row.traceText;
    const std::size_t operand = text.find('%');
    if (operand != std::string::npos) text.replace(operand, 1, "n");
    return text;
}

const char* operandText(zorvi::OperandKind kind) {
    switch (kind) {
        case zorvi::OperandKind::kNone: return "—";
        case zorvi::OperandKind::kValue: return "value";
        case zorvi::OperandKind::kMemoryAddress: return "memory address";
        case zorvi::OperandKind::kPort: return "port";
        case zorvi::OperandKind::kCodeAddress: return "code address";
        case zorvi::OperandKind::kShiftCount: return "shift count";
        case zorvi::OperandKind::kMilliseconds: return "milliseconds";
    }
    return "?";
}

// Spaces that a reader would miss, trailing ones and the second of two in
// a row, are shown as "␣".
std::string markSpaces(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool trailing = text.find_first_not_of(' ', i) == std::string::npos;
        const bool doubled = i + 1 < text.size() && text[i + 1] == ' ';
        const bool second = i > 0 && text[i - 1] == ' ';
        if (text[i] == ' ' && (trailing || doubled || second))
            shown += "␣";
        else
            shown += text[i];
    }
    return shown;
}

std::string table() {
    std::ostringstream os;
    os << kBegin;
    os << "| Code | Bytes | Source form | Trace text | Operand | Effect | Flags |\n";
    os << "|---:|:---:|---|---|---|---|---|\n";
    for (const zorvi::InstructionRow& row : zorvi::kInstructionRows) {
        const Description d = describe(row.code);
        const std::string trace = traceText(row);
        os << "| " << int{row.code} << " | " << int{zorvi::codeInfo(row.code).size} << " | `" << row.sourceTemplate
           << "` | " << (trace.empty() ? "(none)" : "`" + markSpaces(trace) + "`") << " | " << operandText(row.operand)
           << " | " << d.effect << " | " << (d.flags.empty() ? "—" : d.flags) << " |\n";
    }
    os << kEnd;
    return os.str();
}

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream os;
    os << in.rdbuf();
    text = os.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string generated = table();
    if (argc == 1) {
        std::cout << generated;
        return 0;
    }
    if (argc != 3 || (std::strcmp(argv[1], "--check") != 0 && std::strcmp(argv[1], "--update") != 0)) {
        std::cerr << "usage: " << argv[0] << " [--check FILE | --update FILE]\n";
        return 2;
    }
    const std::string path = argv[2];
    std::string text;
    if (!readText(path, text)) {
        std::cerr << path << ": cannot be read\n";
        return 2;
    }
    const std::size_t begin = text.find(kBegin);
    const std::size_t end = begin == std::string::npos ? begin : text.find(kEnd, begin);
    if (end == std::string::npos) {
        std::cerr << path << ": no generated instruction table markers\n";
        return 2;
    }
    const std::string current = text.substr(begin, end + std::strlen(kEnd) - begin);
    if (std::strcmp(argv[1], "--check") == 0) {
        if (current == generated) return 0;
        std::cerr << path << ": the instruction table differs from the generated one;"
                  << " run the instruction_reference target (or " << argv[0] << " --update " << path << ")\n";
        return 1;
    }
    text.replace(begin, current.size(), generated);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return out.good() ? 0 : 2;
}

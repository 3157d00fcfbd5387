/*
 * Turns instruction codes and table rows into text for people. Effects and flags are worded here
 * by code, while trace texts, mnemonics and register names are cut from the strings in the table.
 * A changed or added instruction therefore needs its row in the table and its wording here to be
 * kept in step. The vocabulary lists are rebuilt by a walk over the whole table on each call,
 * using the two functions that split a template at its first space.
 */
#include "instruction_docs.h"

namespace zorvi {

namespace {

std::string reg(int r) { return "R" + std::to_string(r); }

// Effect and flags of one code, by family. n is the operand byte, mem[x]
// the memory byte at address x, port[x] port x.
InstructionEffect describe(int code) {
    // Register numbers come from the low four bits: code 6 gives a = 1 and b = 2, so "MOV R1,R2"
    // reads "R2 := R1", source first. r equals b and serves the one-register families, which start
    // at multiples of 4: 178 gives r = 2, "INC R2".
    const int a = (code % 16) / 4, b = code % 4, r = code % 4;
    const std::string zero = "Z := result = 0";
    // The first five tests need only an upper bound because each earlier range has already
    // returned. From 96 on there are gaps between families, so both bounds are tested.
    if (code < 16) return {reg(b) + " := " + reg(a), ""};
    if (code < 32) return {reg(b) + " := mem[" + reg(a) + "]", ""};
    if (code < 48) return {"mem[" + reg(b) + "] := " + reg(a), ""};
    if (code < 64) return {"compare " + reg(a) + " with " + reg(b), "S := " + reg(a) + " > " + reg(b) + "; Z := " + reg(a) + " = " + reg(b)};
    // By this wording, 200 + 56 = 256 sets C to 1 and Z to 0, although the byte that remains is 0.
    if (code < 80) return {reg(b) + " := " + reg(a) + " + " + reg(b), "C := sum > 255; Z := sum = 0 (before it is cut to 8 bits)"};
    // The second register is both subtrahend and destination: code 102, "SUB R1,R2", reads "R2 :=
    // R1 − R2".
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
    // Codes whose registers are fixed or absent have no pattern to compute from, so each is worded
    // separately.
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
        // The count is reduced modulo 32, not 8: n = 33 shifts by 1, while n = 8 moves every bit
        // out of the byte.
        case 200: return {"R0 := R0 shifted left by n mod 32 bits (zeros come in)", zero};
        case 201: return {"R0 := R0 shifted right by n mod 32 bits (zeros come in)", zero};
        case 202: return {"R0 := R0 AND n", zero};
        case 203: return {"R0 := R0 OR n", zero};
        case 204: return {"R0 := R0 XOR n", zero};
        case 205: return {"R0 := port[n]", zero};
        case 206: return {"port[n] := R0", ""};
        case 207: return {"compare R0 with n", "S := R0 > n; Z := R0 = n"};
        case 220: return {"pause n ms", ""};
        // A new table row outside the ranges and cases above would end here and be documented as
        // "?".
        default: return {"?", "?"};
    }
}

}  // namespace

InstructionEffect describeInstruction(std::uint8_t code) {
    // The table decides what is an instruction. The ranges in describe agree with it, so a gap
    // such as code 80 would come out as "?" there too.
    if (!codeInfo(code).isInstruction) return {"?", "?"};
    return describe(code);
}

const char* operandKindText(OperandKind kind) {
    // Without a default label, compilers can warn when a new OperandKind has no text here.
    switch (kind) {
        case OperandKind::kNone: return "—";
        case OperandKind::kValue: return "value";
        case OperandKind::kMemoryAddress: return "memory address";
        case OperandKind::kPort: return "port";
        case OperandKind::kCodeAddress: return "code address";
        case OperandKind::kShiftCount: return "shift count";
        case OperandKind::kMilliseconds: return "milliseconds";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

std::string traceTextShowing(const InstructionRow& row, const std::string& operand) {
    std::string text = row.traceText;
    const std::size_t at = text.find('%');
    // One replacement is enough, as a row holds at most one '%': "OUT R0,(%)" with "7" becomes
    // "OUT R0,(7)". A text without '%' is returned unchanged.
    if (at != std::string::npos) text.replace(at, 1, operand);
    return text;
}

std::string mnemonicOf(const char* sourceTemplate) {
    const std::string text = sourceTemplate;
    // With no space, find returns npos and substr keeps the whole text, so "RET" is its own
    // mnemonic.
    return text.substr(0, text.find(' '));
}

std::string operandsOf(const char* sourceTemplate) {
    const std::string text = sourceTemplate;
    const std::size_t space = text.find(' ');
    // The npos case must be caught first: npos + 1 wraps to 0, and "RET" would be returned as its
    // own operand.
    return space == std::string::npos ? std::string() : text.substr(space + 1);
}

std::vector<std::string> instructionMnemonics() {
    std::vector<std::string> names;
    for (const InstructionRow& row : kInstructionRows) {
        std::string name = mnemonicOf(row.sourceTemplate);
        bool seen = false;
        // A linear search keeps the order of first appearance, which sorting would lose. "MOV"
        // enters at code 0 and is found again at 208.
        for (const std::string& n : names) seen = seen || n == name;
        if (!seen) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> registerNames() {
    std::vector<std::string> names;
    for (const InstructionRow& row : kInstructionRows) {
        const std::string operands = operandsOf(row.sourceTemplate);
        std::string word;
        // Runs one step past the end, where a made-up ',' closes the last word; otherwise the R0
        // of "N,R0" would never be added.
        for (std::size_t i = 0; i <= operands.size(); ++i) {
            const char c = i < operands.size() ? operands[i] : ',';
            if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
                word += c;
                continue;
            }
            // "N" is where the operand byte goes, not a register.
            if (!word.empty() && word != "N") {
                bool seen = false;
                for (const std::string& n : names) seen = seen || n == word;
                if (!seen) names.push_back(word);
            }
            // Also needed after a skipped "N": without it, "N,R0" would build up the word "NR0".
            word.clear();
        }
    }
    return names;
}

}  // namespace zorvi

// What people read about the instruction set, derived from the one table
// (instruction_set.h): each instruction's effect and the flags it sets, the
// words of its operand, its trace text with the operand shown, and the
// vocabulary of the language (mnemonics, registers) that editors colour and
// complete. docs/instruction-set.md, the language service's hover and
// completion, the editors' grammar and the web page's reference all take
// their words from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instruction_set.h"

namespace zorvi {

struct InstructionEffect {
    std::string effect;  // "R1 := R0 + R1"; n is the operand byte, mem[x] memory, port[x] a port
    std::string flags;   // "C := sum > 255; ..." or empty when the flags are left alone
};

// The effect and flags of an instruction code (by family); "?" for a code
// that is no instruction.
InstructionEffect describeInstruction(std::uint8_t code);

// "value", "memory address", "port", ...; "—" for kNone.
const char* operandKindText(OperandKind kind);

// The trace text of `row` with its operand shown as `operand` ("JMP n").
std::string traceTextShowing(const InstructionRow& row, const std::string& operand);

// The mnemonic of a source template: its first word ("MOV" of "MOV N,R0").
std::string mnemonicOf(const char* sourceTemplate);

// The operand part of a source template, after the mnemonic ("N,R0"), or "".
std::string operandsOf(const char* sourceTemplate);

// The distinct mnemonics of the table, in code order.
std::vector<std::string> instructionMnemonics();

// The register names the templates write (R0 to R3, PC, SP, ...), in the
// order they first appear.
std::vector<std::string> registerNames();

// The directive that ends a source, written like an instruction.
inline constexpr const char* kEndDirective = "END";
// The comment character: from it to the end of the line.
inline constexpr char kCommentChar = '/';
// Ports 0 to kPortCount - 1 exist.
inline constexpr int kPortCount = 10;

}  // namespace zorvi

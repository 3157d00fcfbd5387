// The shape of an instruction as the user wrote it (mnemonic, operands and
// what each operand looks like) and its distance to the templates of the
// instruction set, for the "did you mean" of the diagnostics.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "edit_distance.h"

namespace zorvi::assembler::diag {

enum class Token {
    kEmpty,       // nothing between two commas
    kRegister,    // R0 to R3
    kBadRegister, // R4, R10, (R7): looks like a register, is none
    kIndirect,    // (R0) to (R3)
    kIncrement,   // (R1+), (R2+) and their look-alikes
    kSpecial,     // PC, SP, RI, RE
    kEnable,      // I, E
    kNumber,      // 5
    kMemNumber,   // (200)
    kVariable,    // $LIMIT
    kMemVariable, // ($PORT)
    kLabel,       // #LOOP
    kMemLabel,    // (#LOOP)
    kLetterN,     // N written out, as the templates show it
    kSigned,      // -5, +5
    kBadNumber,   // 0X10, 10H: digits with letters
    kCharacter,   // 'A'
    kSpaced,      // two words without a comma between them
    kWord,        // anything else: LOOP, R, X1
};

// Whether two short texts (names, mnemonics, operands) are the same,
// compared in place: the sanitizers intercept every memcmp of the library's
// comparisons, and libFuzzer records each one, at a cost far above that of
// comparing a few characters.
inline bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

Token classify(std::string_view operand);
bool isRegisterLike(Token t);
bool isValueLike(Token t);  // a number, a variable or a misspelt number

// The texts are views into the normalised line the shape was taken from,
// which must outlive the shape.
struct Operand {
    std::string_view text;
    std::size_t pos = 0;  // in the normalised line
    Token token = Token::kEmpty;
};

// An instruction line in normalised form: " MNEMONIC OPERAND,OPERAND".
struct Shape {
    std::string_view mnemonic;
    std::size_t mnemonicPos = 0;
    std::vector<Operand> operands;
    std::size_t end = 0;  // length of the normalised line
};

Shape parseShape(std::string_view norm);
// The mnemonic of an instruction line alone, as parseShape takes it.
std::string_view mnemonicOf(std::string_view norm);
// The shape with operand `index` cut in two at its first space, as if the
// comma between the two words had been written.
Shape splitAtSpace(const Shape& shape, std::size_t index);

// A template of the instruction set, taken apart.
struct TemplateShape {
    const char* text = nullptr;  // "MOV N,R0"
    std::string mnemonic;
    std::vector<std::string> operands;  // "N", "(N)", "R0", "(R1+)", "PC"
    std::vector<Token> kinds;           // what each operand looks like (kLetterN for "N")
};

const std::vector<TemplateShape>& templateShapes();  // every instruction and END
bool isMnemonic(std::string_view word);
// The templates of one mnemonic, in table order (none for an unknown word).
const std::vector<const TemplateShape*>& templatesOf(std::string_view mnemonic);

// How far the operands written are from a template's operands; 0 is a fit.
double operandDistance(const std::vector<Operand>& written, const TemplateShape& t);
// Is `written` acceptable where the template has `pattern` (at the end of
// the template when `last`)?
bool fits(const Operand& written, const std::string& pattern, bool last);

// The nearest templates (at most three, best first); an unknown mnemonic
// is compared by spelling, and a few mnemonics of other processors by
// meaning (HALT is STOP, LD is MOV).
std::vector<const TemplateShape*> nearestTemplates(const Shape& shape);

// For a mnemonic written without operands: the nearest mnemonics (at most
// three), each as its template when it has only one ("RET", "JMP N"), else
// alone ("MOV").
std::vector<std::string> nearestMnemonics(std::string_view mnemonic);

// "`A`", "`A` or `B`", "`A`, `B` or `C`" (with `word` in place of "or").
std::string listOf(const std::vector<std::string>& items, const char* word = "or");

}  // namespace zorvi::assembler::diag

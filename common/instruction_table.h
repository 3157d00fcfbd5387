// The instruction vocabulary of the ZORVI processor as text: one list of
// (code, template) pairs for the one-byte instructions and one for the
// two-byte instructions. The assembler reads the lists from template to code,
// the disassembler from code to template.
#pragma once

namespace zorvi {

// Number of texts in each list (pairs of code text and template, including
// the closing pairs "999"/"END" and "1000"/"#").
constexpr int kCodigoNSize = 282;
constexpr int kCodigoN2Size = 62;

// Code returned for the END directive; never a machine code.
constexpr int kCodeEnd = 999;

// Element 2k is the code in decimal without leading zeros, element 2k+1 its
// template, with N where the operand byte goes. Both lists end with
// "999"/"END" and then "1000"/"#".
extern const char* const codigoN[kCodigoNSize];
extern const char* const codigoN2[kCodigoN2Size];

// Looks up a normalised mnemonic text (exact bytes, no folding) among the
// one-byte templates. Returns the code (0 to 183), 999 for "END", or -1.
int buscarCode1(const char* trozo1);
// The same among the two-byte templates: 192 to 220, 999 for "END", or -1.
int buscarCode2(const char* trozo1);

// Walks a list the other way: the template of the pair whose code text has
// the given value, or nullptr when the code has no template in that list.
// The "999"/"END" pair is searched like any other; no byte value matches it.
const char* templateForCode(const char* const* list, int listSize, int code);

}  // namespace zorvi

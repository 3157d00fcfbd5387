// From a code byte to the text of its instruction: the lookups over the
// instruction table and the two forms of a listing line.
#pragma once

#include "disassembler_state.h"

namespace zorvi {

// True when the code is a call or a jump.
bool buscaSalto(int code);
// Template of the code among the one-byte instructions, or nullptr.
const char* buscaN1(int code);
// Template of the code among the two-byte instructions, or nullptr.
const char* buscaN2(int code);

// Builds the instruction at address `a` of the image: its console form in
// `lineaE` (address, code, operand byte, a tab, the filled-in template) and
// its file form in `lineaEe` (eight spaces and the filled-in template).
// The operand of address 255 is the byte at address 0, as the processor
// fetches it. Returns the instruction's size, 1 or 2, or 0 when the code is
// in neither table (both buffers are then left as they were).
int formatInstruction(DisassemblerState& st, int a);

}  // namespace zorvi

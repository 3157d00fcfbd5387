// The symbol table of one run: variables ("$" names) and labels ("#" names)
// in one array, in the order in which their definitions were read.
#pragma once

#include <cstdint>

#include "assembler_state.h"

namespace zorvi::assembler {

// Value of the first entry below the count whose name equals `name` exactly,
// or -1 when there is none.
std::int32_t getValor(const AssemblerState& st, const char* name);

// Writes a definition into the entry at index nvariables, without counting
// it; the caller decides whether it counts. `nombre` must fit the name field.
// Returns false, writing nothing, when the table has no entry left.
bool escribirDefinicion(AssemblerState& st, const char* nombre, std::int32_t valor);

// Prints the table in rows of three. Only a row's first index is held against
// the count, so the rest of the last row shows the entries as they stand.
void printVariables(AssemblerState& st);

}  // namespace zorvi::assembler

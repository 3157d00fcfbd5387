// Layout of one named value: the assembler's symbol table and the
// disassembler's jump-target list both use it.
#pragma once

#include <cstdint>

namespace zorvi {

// Room for a name of 11 characters (leading "$" or "#" included) and its
// terminator.
constexpr int kNombreSize = 12;

struct SymbolEntry {
    char nombre[kNombreSize];  // name as written in its definition, NUL-terminated
    std::int32_t valor;        // variable value, label address or jump target
};

}  // namespace zorvi

/*
 * Stores names and values in a fixed array of the state, with nvariables as the count. A new
 * definition goes into the entry just past the counted ones, so getValor does not find it until
 * the caller raises the count.
 */
#include "symbol_table.h"

#include <cstring>

namespace zorvi::assembler {

std::int32_t getValor(const AssemblerState& st, const char* name) {
    for (int i = 0; i < kMaxVariables && i < st.nvariables; ++i) {
        if (std::strcmp(st.variables[i].nombre, name) == 0) return st.variables[i].valor;
    }
    return -1;
}

bool escribirDefinicion(AssemblerState& st, const char* nombre, std::int32_t valor) {
    if (st.nvariables < 0 || st.nvariables >= kMaxVariables) return false;
    SymbolEntry& entry = st.variables[st.nvariables];
    // strncpy clears the rest of the field but adds no terminator to a name that fills it, hence
    // the next line.
    std::strncpy(entry.nombre, nombre, kNombreSize - 1);
    entry.nombre[kNombreSize - 1] = '\0';
    entry.valor = valor;
    return true;
}

void printVariables(AssemblerState& st) {
    emit(st, "\n==Variables==\n");
    // With 4 entries the rows begin at 0 and 3, and the second also prints entries 4 and 5.
    for (int i = 0; i < kMaxVariables && i < st.nvariables; i += 3) {
        for (int j = i; j < i + 3; ++j) {
            if (j >= kMaxVariables) {
                // The row that begins at 48 has no third entry in the table.
                emit(st, "\n");
                break;
            }
            const SymbolEntry& e = st.variables[j];
            emit(st, "%02d-%s=%i%s", j, e.nombre, static_cast<int>(e.valor),
                         j == i + 2 ? "\n" : "\t\t");
        }
    }
}

}  // namespace zorvi::assembler

// One whole assembly on memory, the part of zorviEnsamblador between reading
// the source and writing the files: the preprocessor, both passes and the
// symbol table display.
#pragma once

#include <string_view>

#include "assembler_state.h"

namespace zorvi::assembler {

// Runs the preprocessor over `fuente` (with st.tipePrepo), empties the symbol
// table, runs pass 0 and, when it did not fail, the second pass (1 with
// st.tipePrint, else 2), printing the error line after a failed pass, and
// prints the table. `fuente` is read during the call only; the passes read
// st.pfasm.
// Returns exit_status::kOk, or exit_status::kAssemblyError after a failed
// pass; st.codigo holds the image either way.
int ensamblar(AssemblerState& st, std::string_view fuente);

}  // namespace zorvi::assembler

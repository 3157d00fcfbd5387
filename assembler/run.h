// One whole assembly on memory, the part of zorviEnsamblador between reading
// the source and writing the files: the preprocessor, both passes and the
// symbol table display.
#pragma once

#include <string_view>

#include "assembler_state.h"
#include "zorvi/assembler.h"

namespace zorvi::assembler {

// Runs the preprocessor over `fuente` (with st.tipePrepo), empties the symbol
// table, runs pass 0 and, when it did not fail, the second pass (1 with
// st.tipePrint, else 2), printing the error line after a failed pass, and
// prints the table. With st.lectura set, keeps the reading there and
// judges every read of it (parser.h, judgeReads). `fuente` is read during the call only; the passes read
// st.pfasm.
// Returns exit_status::kOk, or exit_status::kAssemblyError after a failed
// pass; st.codigo holds the image either way.
int ensamblar(AssemblerState& st, std::string_view fuente);

// The reading of `fuente` alone: the preprocessor and the judging pass,
// without the passes' console.
Reading readSource(std::string_view source);

// Makes `lectura` an empty reading of `fuente`, its lines indexed.
void empezarLectura(Reading& lectura, std::string_view fuente);

// What an ensamblar run left in `st`, in the form of the public result:
// the image, the symbols, the listing and the error's line (not the console,
// the intermediate text and the map of its lines, which stay in `st`).
void resultado(const AssemblerState& st, AssembleResult& r);

}  // namespace zorvi::assembler

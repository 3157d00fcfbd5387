// The diagnostics of a zorviEnsamblador run for the user: on standard
// error, and as a JSON file when "--json FILE" asks for one. Host code: the
// checks themselves are the pure diagnose() of zorvi/diagnostics.h.
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

#include "assembler_state.h"
#include "zorvi/diagnostics.h"

namespace zorvi::assembler {

// Warnings about the command line: a word that begins with "-" and is no
// option, "--json" without its file name, "--max-errors" without a count.
// Like the source's warnings, "-w" drops them and "--werror" makes them
// errors. Returns how many errors it printed (so, under "--werror", how
// many warnings).
int avisarOpciones(const AssemblerState& st, int argc, const char* const* argv);

struct Informe {
    std::vector<Diagnostic> diagnostics;  // after "-w" and "--werror"
    bool jsonFailed = false;
    int jsonErrno = 0;
};

// Checks the source after the run in `st` (on the run's reading when it
// kept one) and writes the JSON file.
Informe prepararInforme(const AssemblerState& st, std::string_view fuente);

// After the console has gone to `out`: flushes it, prints the diagnostics on
// standard error (in colour on a terminal, unless NO_COLOR is set) and
// returns the exit status as it stands after them: `estado`, 1 for a
// warning under "--werror", 255 for a JSON file that could not be written.
int imprimirInforme(const AssemblerState& st, std::string_view fuente, const Informe& informe, int estado,
                    std::FILE* out);

}  // namespace zorvi::assembler

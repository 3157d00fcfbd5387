// The zorviEnsamblador program as a callable run: command line, the
// preprocessor, both passes, the symbol table and the image.
#pragma once

#include "assembler_state.h"

namespace zorvi {

// Exit statuses of a run.
constexpr int kExitOk = 0;
constexpr int kExitAssemblyError = 1;  // a pass failed; table and image still written
constexpr int kExitFileError = 255;    // usage, a file that cannot be opened, read or written

// Runs one whole assembly on a fresh state and returns the exit status.
// argv[1] is the source; every argument from argv[1] on is scanned for the
// options "-pt", "-pp", "-pb" and "-o name".
int runAssembler(AssemblerState& st, int argc, const char* const* argv);

// Writes the 256 bytes of codigo to fileOut; flag 1 prints each byte as it
// is written. Returns 0, or -1 when the file cannot be opened or written.
int saveCodigo(AssemblerState& st, int flag);

}  // namespace zorvi

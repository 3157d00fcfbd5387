// The zorviEnsamblador program as a callable run: the command line, reading
// the source, the assembly on memory (run.h), and writing "debug.asm" and the
// image. The only part of the assembler that touches files.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "assembler_state.h"

namespace zorvi::assembler {

// Name of the intermediate file, in the working directory.
constexpr char kDebugAsm[] = "debug.asm";

// Runs one whole assembly on a fresh state and returns the exit status
// (include/zorvi/exit_status.h), printing on `out`. argv[1] is the source;
// every argument from argv[1] on is scanned for the options "-pt", "-pp",
// "-pb" and "-o name".
int runAssembler(AssemblerState& st, int argc, const char* const* argv, std::FILE* out = stdout);

// The run from the open source on: reads `pf` to its end and closes it, then
// assembles, writes the files and prints everything after the banner. The
// options and st.fileIn are already set.
int ensamblarFichero(AssemblerState& st, std::FILE* pf, std::FILE* out);

enum class Lectura {
    kCompleta,  // the whole file was read
    kSinLeer,   // the very first read failed: the source counts as one that cannot be opened
    kCortada,   // a read failed after some bytes; `fuente` holds what came before
    kDemasiado, // the file goes on past kMaxFuente (an endless device, say); `fuente` holds the first kMaxFuente bytes
};
// A source for 256 bytes of memory is a few kilobytes; past this size the
// rest is not read, so an endless source cannot exhaust the memory.
constexpr std::size_t kMaxFuente = std::size_t{64} << 20;
// Reads the whole of `f` into `fuente`, at most `limite` bytes of it.
Lectura leerFuente(std::FILE* f, std::string& fuente, std::size_t limite = kMaxFuente);

// How much of `texto` a file read in pieces of at most 99 characters (each
// ended by its line feed) delivers before a read error: every piece that was
// complete, none that the error cut short.
std::size_t piezasCompletas(std::string_view texto);

enum class Intermedio { kEscrito, kNoCreado, kNoEscrito };
// Makes `path` hold exactly `texto`: written to a new file beside it, with
// the mode a newly created file gets under the umask, and then renamed over
// it, so that runs beside each other in one folder each leave one run's
// whole text and a link there is replaced rather than followed. Nothing is
// left behind when it fails: kNoCreado when the new file cannot be made or
// put in the place of `path` (a folder that cannot be written, `path` a
// directory), kNoEscrito when its text cannot be written (a full disk).
Intermedio escribirIntermedio(const char* path, std::string_view texto);

// Writes the 256 bytes of codigo to fileOut; flag 1 prints each byte as it
// is written. Its messages go to st.out. Returns 0, or -1 when the file
// cannot be opened or written.
int saveCodigo(AssemblerState& st, int flag);

}  // namespace zorvi::assembler

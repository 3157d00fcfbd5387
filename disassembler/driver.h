// The tralvo program: command line, image loading, the two passes and the
// exit status. main only makes a state and calls runDisassembler.
#pragma once

#include "disassembler_state.h"
#include "zorvi/exit_status.h"

namespace zorvi::disassembler {

// Reads the options from argv[1] on (the image name is tested too): "-pt"
// and "-o" with the listing name. "-o" as the last word changes nothing.
void readOptions(DisassemblerState& st, int argc, const char* const* argv);

// Prints "Cargando fichero" and reads the image: 256 bytes, each byte past
// the end of a short file read as 255. Returns 0, or -1 after printing the
// error when the file cannot be opened or read or is a directory; `codigo`
// is then unchanged. Records the image's device and inode.
int loadCodigo(DisassemblerState& st, const char* name);

// The whole program on a command line, with the console on `st.out` and the
// listing file under `st.fileOut` (relative to the working directory).
// Expects a fresh state; returns the exit status: exit_status::kOk,
// kUnknownCode after a walk that met a code in neither table, kFailure for
// usage, an image that cannot be read or a listing that cannot be written.
int runDisassembler(DisassemblerState& st, int argc, const char* const* argv);

}  // namespace zorvi::disassembler

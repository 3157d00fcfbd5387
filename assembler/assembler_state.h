// Everything one assembly run works on. A default-constructed AssemblerState
// is a run that has not started yet; nothing carries over from one run to the
// next, so tests and fuzzers simply make a fresh one per case.
#pragma once

#include <cstdint>
#include <cstdio>

#include "line_text.h"
#include "symbol_entry.h"

namespace zorvi {

constexpr int kMaxVariables = 50;
constexpr int kCodigoSize = 256;
// Longest name a definition may have: the name field of a symbol entry.
constexpr int kMaxNombre = kNombreSize - 1;
// Size of the collecting buffers etiqueta, trozo1 and trozo2.
constexpr int kTrozoSize = 20;

struct AssemblerState {
    // Line being handled; lines are read in pieces of at most 99 characters.
    char lineaE[kLineSize] = {};
    // Scratch for rebuilding a line; twice the line so that a rebuilt line
    // can be measured before it is accepted.
    char lineaEe[2 * kLineSize] = {};
    char etiqueta[kTrozoSize] = {};  // name of the definition being read
    char trozo1[kTrozoSize] = {};    // mnemonic part of an instruction line
    char trozo2[kTrozoSize] = {};    // operand text of an instruction line

    // Symbol table. Entries past nvariables keep what was last written into
    // them, and the display shows some of them.
    SymbolEntry variables[kMaxVariables] = {};
    int nvariables = 0;

    int linea = 0;   // lines read in the current pass (or by the preprocessor)
    int indice = 0;  // read position in lineaE
    int coi = 0;     // address of the next code byte
    int z1 = 0;      // code found for trozo1
    // Operand value. Deliberately kept from line to line and from pass to
    // pass: a line without operand of its own sees the last one read.
    int z2 = 0;

    // The image. Never cleared between passes: after a failing second pass
    // it still holds the first pass's bytes from the failing line on.
    std::uint8_t codigo[kCodigoSize] = {};

    int tipePrint = 0;  // "-pt": listing of the second pass
    int tipePrepo = 0;  // "-pp": listing of the preprocessor
    int tipeBin = 0;    // "-pb": print the image bytes as they are written
    // Name of the image; points at "file.bin" or into the argument list,
    // which outlives the run, so names of any length fit.
    const char* fileOut = "file.bin";

    // Name of the source as given on the command line, for messages.
    const char* fileIn = nullptr;

    // Where the intermediate file lives. The console texts always call it
    // "debug.asm"; only the path is movable, for runs in a private directory.
    const char* debugPath = "debug.asm";

    FILE* out = stdout;     // console
    FILE* pf = nullptr;     // the source, then the intermediate file
    FILE* pfasm = nullptr;  // the intermediate file while it is written
};

}  // namespace zorvi

// Everything one assembly run works on. A default-constructed AssemblerState
// is a run that has not started yet; nothing carries over from one run to the
// next, so tests and fuzzers simply make a fresh one per case.
//
// The run works on memory only: the source arrives as text, the intermediate
// text and the console are built up in strings, and the image stays in
// codigo. The zorviEnsamblador driver alone reads and writes files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_text.h"
#include "reading.h"
#include "symbol_entry.h"

namespace zorvi::assembler {

constexpr int kMaxVariables = 50;
constexpr int kCodigoSize = 256;
// Longest name a definition may have: the name field of a symbol entry.
constexpr int kMaxNombre = kNombreSize - 1;
// Size of the collecting buffers etiqueta, trozo1 and trozo2.
constexpr int kTrozoSize = 20;

// A text read as a file opened for reading: in pieces of at most 99
// characters, each up to and including its line feed (see leerLinea).
struct TextoEntrada {
    std::string_view texto;
    std::size_t pos = 0;
    // Line feeds read so far: the piece read last began on line
    // `lineasLeidas + 1`, unless it ended with its line feed.
    int lineasLeidas = 0;
    int lineaPieza = 0;  // 1-based line of the text on which the last piece began
    std::size_t inicioPieza = 0;  // byte offset of the last piece in the text
    std::size_t inicioLinea = 0;  // byte offset of the line on which it began
};

// Reads the next piece of `pf` into `linea` (kLineSize bytes) exactly as
// fgets(linea, kLineSize, file) does: up to 99 bytes, stopping after a line
// feed, NUL bytes copied like any other byte, and a terminator after them.
// At the end of the text it returns false and leaves `linea` as it was.
bool leerLinea(TextoEntrada& pf, char* linea);

// Back to the start of the text, as rewind does.
void rebobinar(TextoEntrada& pf);

// Where one instruction of a pass came from.
struct Instruccion {
    int address = 0;           // of its code byte
    int size = 1;              // 1 or 2 bytes
    int intermediateLine = 0;  // 1-based line of the intermediate text
};

struct AssemblerState {
    // Line being handled; lines are read in pieces of at most 99 characters.
    char lineaE[kLineSize] = {};
    // For each character of lineaE while the preprocessor edits it, its
    // index in the piece read (kept only when a reading is collected).
    std::uint8_t origenE[kLineSize] = {};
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
    // Intermediate line on which the first pass defined each entry.
    int lineaDefinicion[kMaxVariables] = {};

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
    int tipeBin = 0;    // "-pb": print the image bytes as they are written (driver)
    // Name of the image (driver); points at "file.bin" or into the argument
    // list, which outlives the run, so names of any length fit.
    const char* fileOut = "file.bin";
    // Name of the source as given on the command line, for messages.
    const char* fileIn = nullptr;
    // The diagnostics on standard error (driver): "-w" drops the warnings,
    // "--werror" makes them errors, "--json FILE" writes the whole result.
    int noWarnings = 0;
    int warningsAsErrors = 0;
    const char* fileJson = nullptr;
    // "--max-errors N": errors (and warnings) shown at most on standard
    // error, 0 for all; -1 until the option is given.
    long maxErrors = -1;
    // Warnings about the command line that "--werror" made errors.
    int erroresOpciones = 0;

    // What is being read: first the source, then the intermediate text.
    TextoEntrada pf;
    // The intermediate text ("debug.asm") as the preprocessor writes it.
    std::string pfasm;
    // sourceLineOf[k]: the source line that intermediate line k + 1 came from.
    std::vector<int> sourceLineOf;

    // The console, as zorviEnsamblador prints it. A run whose console nobody
    // reads (the judging pass) sets `console` false and prints nothing.
    std::string out;
    bool console = true;
    // Offset in out just before "--- Fin preprocesador ---".
    std::size_t finPreprocesador = 0;

    // The instructions of the pass run last, in the order assembled: the
    // first nlistado entries (each takes at least one of the 256 bytes, so
    // there are at most 256). Kept as long as the longest pass needed, and
    // written over from the start by each pass.
    std::vector<Instruccion> listado;
    int nlistado = 0;
    // Intermediate line on which a pass stopped with an error, or 0.
    int lineaError = 0;

    // When set, the preprocessor keeps its reading here (reading.h), and
    // ensamblar judges every read of it.
    Reading* lectura = nullptr;
    // What the line handled last came to, for the judging pass: its verdict,
    // the length of the name it collected (up to 20), whether its operand
    // was a "#" label or a "$" value, and its size in bytes.
    Verdict veredicto = Verdict::kOk;
    int largoNombre = 0;
    bool operandoEtiqueta = false;
    bool operandoValor = false;
    int tamano = 0;
    std::int32_t valorDefinido = 0;  // the value of the definition handled last
};

// Appends formatted text to the console. Every text the run prints is a line
// of at most 99 characters with a few numbers and short names around it, so
// it fits one fixed formatting buffer.
void emit(AssemblerState& st, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zorvi::assembler

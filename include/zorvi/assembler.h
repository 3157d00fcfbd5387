// The assembler core for front ends: source text in; console text,
// intermediate text, image, symbols and the map back to source lines out.
// Nothing here opens, reads or writes a file: the zorviEnsamblador driver
// writes "debug.asm" and the image from the result, other front ends keep
// everything in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvi::assembler {

struct AssembleOptions {
    bool tipePrint = false;  // "-pt": listing of the second pass
    bool tipePrepo = false;  // "-pp": every line as the preprocessor normalised it
    // The source's name as given, for messages. The core names no file in
    // its console text; it keeps the name with the run for front ends.
    std::string fileIn;
};

// One entry of the symbol table, in table order: the entries that the
// first pass defined, as the table display shows them first.
struct Symbol {
    std::string nombre;    // with its leading "$" (variable) or "#" (label)
    std::int32_t valor = 0;
    int sourceLine = 0;    // source line of its definition (1-based)
    int intermediateLine = 0;  // line of the intermediate text that defined it
};

// One instruction that the last pass assembled.
struct ListingEntry {
    int address = 0;           // of its code byte
    int size = 1;              // 1 or 2 bytes
    int intermediateLine = 0;  // 1-based line of the intermediate text
    int sourceLine = 0;        // 1-based line of the source file
};

struct AssembleResult {
    // exit_status::kOk, or exit_status::kAssemblyError after a failed pass
    // (the table and the image are still produced, as the program does).
    int status = 0;
    // What the run prints from "--- Preprocesador ---" up to and including
    // the symbol table, byte for byte as zorviEnsamblador prints it.
    std::string console;
    // Offset in `console` just before "--- Fin preprocesador ---": where the
    // driver, which writes the intermediate file, reports a failed write.
    std::size_t preprocessorEnd = 0;
    // The intermediate text ("debug.asm"), one line per line read.
    std::string intermediate;
    // sourceLineOf[k] is the 1-based source line that intermediate line k+1
    // came from (a source line longer than 99 characters is read in pieces,
    // each of which becomes an intermediate line of its own).
    std::vector<int> sourceLineOf;
    std::array<std::uint8_t, 256> image{};
    std::vector<Symbol> symbols;
    std::vector<ListingEntry> listing;
    // The intermediate line (1-based) where a pass stopped with an error, or 0.
    int errorLine = 0;
    // The source line (1-based) of errorLine, or 0.
    int errorSourceLine = 0;
};

// One whole assembly of `source` (its bytes as read from the file).
AssembleResult assemble(std::string_view source, const AssembleOptions& options);

}  // namespace zorvi::assembler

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

#include "zorvi/diagnostics.h"

namespace zorvi::assembler {

struct AssembleOptions {
    bool tipePrint = false;  // "-pt": listing of the second pass
    bool tipePrepo = false;  // "-pp": every line as the preprocessor normalised it
    // The source's name as given, for messages. The core names no file in
    // its console text; it keeps the name with the run for front ends.
    std::string fileIn;
    // Fill AssembleResult::diagnostics; a caller that has no use for them
    // (a second run of the same source) saves the time of the checks.
    bool withDiagnostics = true;
    // Fill AssembleResult::tokens (editors colour and navigate with them).
    bool withTokens = false;
};

// What a token of the source is, as the assembler reads it.
enum class TokenKind {
    kMnemonic,   // "MOV", "JMP": a mnemonic of the instruction table
    kDirective,  // "END", which ends the source
    kRegister,   // "R0" to "R3" and the other registers of the templates ("PC", "SP")
    kNumber,     // a decimal operand or a variable's value: "5", "200"
    kVariable,   // "$NAME", where defined and where used
    kLabel,      // "#NAME", where defined and where used
    kComment,    // from "/" to the end of the line
    kInvalid,    // what the assembler takes for none of these: "R7", "0X10", "FOO", text after a label
};

// One token of the source, in the reading the passes assemble: a line longer
// than 99 bytes is read in pieces, and the tokens are those of the pieces.
struct SourceToken {
    TokenKind kind = TokenKind::kInvalid;
    int line = 0;             // 1-based line of the source file
    std::size_t offset = 0;   // 0-based byte offset of its first byte within the line
    std::size_t length = 0;   // its bytes in the source (at least 1)
    // Variables and labels: the name as the symbol table holds it, in
    // capitals with its "$" or "#" ("$V", "#LOOP"); empty for other kinds.
    std::string symbol;
    // Variables and labels: this token is the name's definition (a "$" or "#"
    // line in the first column), not a use.
    bool definition = false;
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
    // Every error of the source and every warning, in line order
    // (zorvi/diagnostics.h); the console above holds only the first error.
    std::vector<Diagnostic> diagnostics;
    // With AssembleOptions::withTokens: every token of the source in order of
    // line and offset; blanks, commas and parentheses are no tokens.
    std::vector<SourceToken> tokens;
};

// One whole assembly of `source` (its bytes as read from the file).
AssembleResult assemble(std::string_view source, const AssembleOptions& options);

}  // namespace zorvi::assembler

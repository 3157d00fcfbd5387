// What the debugger knows of the program it debugs: the image it starts the
// machine from and, when it was given source, the map from addresses back to
// source lines and the labels of the symbol table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvi::debugger {

// A label or variable of the source, with the line it was defined on.
struct ProgramSymbol {
    std::string name;  // as the symbol table holds it: "#LOOP", "$START" (upper case)
    int value = 0;
    int line = 0;
};

// One assembled instruction and the source line it came from.
struct SourceSpot {
    int address = 0;
    int size = 1;
    int line = 0;  // 1-based source line
};

struct Program {
    std::string name;                        // as given on the command line
    std::array<std::uint8_t, 256> image{};   // the machine loads the first 255 bytes
    std::size_t imageSize = 0;               // bytes of the file (at most 256 kept)
    bool hasSource = false;
    std::vector<std::string> sourceLines;    // the source, line k+1 at index k, without line ends
    std::vector<ProgramSymbol> symbols;
    std::vector<SourceSpot> spots;           // in address order
    int warningCount = 0;                    // the assembler's warnings on the source
    std::string warnings;                    // them in the compiler form, each line ended

    // The source line of the instruction whose code byte is at `address`, or 0.
    int lineAt(int address) const;
    // The text of source line `line` (1-based), or "" when there is none.
    std::string_view lineText(int line) const;
    // The first label whose value is `address`, or nullptr.
    const ProgramSymbol* labelAt(int address) const;
};

// A program from the bytes of an image file.
Program imageProgram(std::string name, std::string_view bytes);

// A program from the bytes of a source file, assembled in memory.
struct SourceLoad {
    bool ok = false;
    Program program;
    std::string errors;  // when !ok: every error and warning in the compiler form, each line ended
};
SourceLoad sourceProgram(std::string name, std::string_view source);

// The name ends in ".asm" (any case): the program is source, else an image.
bool looksLikeSource(std::string_view name);

}  // namespace zorvi::debugger

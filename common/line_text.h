// Editing of one source line inside a fixed 100-byte buffer (at most 99
// characters and the terminator). Shared by the assembler's preprocessor and
// the disassembler.
#pragma once

#include <cstddef>
#include <string_view>

namespace zorvi {

// Size of a line buffer: 99 characters and the terminator.
constexpr std::size_t kLineSize = 100;

// Replaces the first occurrence of `search` in `text` (a writable buffer of
// kLineSize bytes) by `replacement`. The result is cut to 99 characters.
// Returns 1 when it replaced, 0 when `search` is empty or absent.
int changeSrt(char* text, const char* search, const char* replacement);

// Small letters to capitals; then every control byte (1 to 31) and every byte
// above 127 to a space. Works in place on a kLineSize buffer.
int Mayusculas(char* lineaE);

// Every run of spaces to a single space.
int quitarSPACE(char* lineaE);

// Removes one trailing space.
int quitarFinLinea(char* lineaE);

// Line `line` (1-based) of a whole text, without its line feed and a
// carriage return before it; empty past the last line or for line < 1.
std::string_view sourceLine(std::string_view text, int line);

}  // namespace zorvi

// Editing of one source line inside a fixed 100-byte buffer (at most 99
// characters and the terminator). Shared by the assembler's preprocessor and
// the disassembler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorvi {

// Size of a line buffer: 99 characters and the terminator.
constexpr std::size_t kLineSize = 100;

// The editing functions below can carry an origin map beside the text: an
// array of kLineSize bytes whose entry k says where character k of the text
// came from. Each function moves the entries with their characters, so the
// map still holds for the edited text; nullptr carries none.

// Replaces the first occurrence of `search` in `text` (a writable buffer of
// kLineSize bytes) by `replacement`. The result is cut to 99 characters.
// Returns 1 when it replaced, 0 when `search` is empty or absent. In the
// origin map a character of the replacement that stands in `search` too
// (the comma of " ," to ",") keeps that character's origin; any other takes
// the origin of the first character replaced.
int changeSrt(char* text, const char* search, const char* replacement, std::uint8_t* origin = nullptr);

// Small letters to capitals; then every control byte (1 to 31) and every byte
// above 127 to a space. Works in place on a kLineSize buffer.
int Mayusculas(char* lineaE);

// Every run of spaces to a single space.
int quitarSPACE(char* lineaE, std::uint8_t* origin = nullptr);

// Removes one trailing space.
int quitarFinLinea(char* lineaE, std::uint8_t* origin = nullptr);

// Line `line` (1-based) of a whole text, without its line feed and a
// carriage return before it; empty past the last line or for line < 1.
// It scans from the start: for many lines of one text, use a LineIndex.
std::string_view sourceLine(std::string_view text, int line);

// Where each line of a text starts, found in one scan, so that any line is
// then found at once. The same lines as sourceLine: a line feed at the very
// end begins no further line.
class LineIndex {
public:
    LineIndex() = default;
    explicit LineIndex(std::string_view text);
    // Number of lines.
    int count() const { return static_cast<int>(starts_.size()); }
    // Byte offset of line `line` (1-based) in the text; the text's size past the last line.
    std::size_t start(int line) const;
    // As sourceLine(text, line), for the text the index was built from.
    std::string_view line(std::string_view text, int line) const;

private:
    std::vector<std::size_t> starts_;
    std::size_t size_ = 0;
};

}  // namespace zorvi

// The source as the assembler reads it, kept beside the source as an editor
// shows it: every piece of at most 99 bytes that the preprocessor reads, its
// normalised text with the column each character came from, the operand
// rewrite it got, and the reads of the two passes over the intermediate
// lines. The diagnostics work on this model so that they judge each line
// exactly as the passes do and still point into the file the user edits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_text.h"
#include "symbol_entry.h"

namespace zorvi::assembler::diag {

// Bytes the preprocessor and the passes read at most as one line.
constexpr std::size_t kReadSize = zorvi::kLineSize - 1;
constexpr int kMaxNames = 50;       // entries of the symbol table
constexpr int kMaxNameLength = zorvi::kNombreSize - 1;  // a name's characters, "$" or "#" included
constexpr int kCollectSize = 20;    // a name or mnemonic is collected over at most 20 positions
constexpr int kMemorySize = 256;

// One line of the file as an editor counts it.
struct EditorLine {
    std::size_t start = 0;   // byte offset of the line in the source
    std::size_t length = 0;  // bytes before the line feed
    bool newline = false;    // ended by a line feed
};

enum class Rewrite { kNone, kVariable, kNumber };

// One intermediate line: what one read of the preprocessor delivered.
struct Piece {
    int line = 0;             // 1-based editor line it belongs to
    std::size_t offset = 0;   // byte offset of the piece inside its editor line
    std::string_view raw;     // the bytes read (in the source), without their line feed, cut at a NUL
    bool comment = false;     // the read began with "/"
    std::string norm;         // the normalised line (the raw text for a comment)
    // For each character of norm, its index in raw; a piece has at most 99.
    std::array<std::uint8_t, kReadSize> normToRaw{};
    std::string inter;        // the line as written to the intermediate text

    Rewrite rewrite = Rewrite::kNone;
    int variable = -1;             // rewritten variable: index in the preprocessor's table
    std::size_t rewritePos = 0;    // first character of the rewritten operand in norm
    std::size_t rewriteEnd = 0;    // one past its last character in norm
    std::int32_t value = 0;        // the value appended to the line
    bool labelMarked = false;      // an "N" went in front of each "#"
};

// A variable as the preprocessor collected it (its table drives the rewrite).
struct PreVariable {
    std::string name;
    std::int32_t value = 0;
    int piece = 0;  // index of the piece that defined it
};

// One read of a pass over the intermediate text. A line of 99 characters
// is read as the 99 characters and then its line feed alone.
struct PassRead {
    int piece = 0;          // the intermediate line it comes from (index into pieces)
    bool body = true;       // the read holds the line's text (all of the piece's inter)
    bool lineFeed = true;   // the read ends with the line feed
};

struct SourceModel {
    std::string_view source;
    std::vector<EditorLine> lines;
    std::vector<Piece> pieces;
    std::vector<PreVariable> preVariables;
    std::vector<PassRead> reads;

    std::string_view lineText(int line) const;  // without line feed and carriage return
    // The text of read `r` without its line feed; `lineFeed` tells whether
    // one followed it.
    std::string_view readText(std::size_t r, bool& lineFeed) const;
    // 1-based column of the byte at `offset` of editor line `line`.
    int column(int line, std::size_t offset) const;
    // Column of character `pos` of a piece's norm (past its end: just after
    // the piece's last byte that holds something).
    int normColumn(const Piece& piece, std::size_t pos) const;
    // Byte of the piece's raw text that character `pos` of its norm came
    // from (past the end: just after the last character's byte).
    std::size_t normByte(const Piece& piece, std::size_t pos) const;
    std::string intermediateText() const;  // every intermediate line with its line feed
};

SourceModel buildModel(std::string_view source);

bool isNameChar(unsigned char c);      // 33 to 127: what a pass collects as a name
bool isMnemonicChar(unsigned char c);  // 32 to 127 without "$" and "#"

}  // namespace zorvi::assembler::diag

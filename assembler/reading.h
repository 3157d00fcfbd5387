// The one reading of a source: what the preprocessor and the passes read,
// kept with where every character came from in the user's file. The
// preprocessor fills the pieces and its variables as it goes; a judging
// pass (judgeReads) fills the reads. The diagnostics and the tokens for
// editors work on this and on nothing else, so they see each line exactly
// as the assembler does and still point into the file the user edits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_text.h"

namespace zorvi::assembler {

// Bytes the preprocessor and the passes read at most as one line.
constexpr std::size_t kReadSize = zorvi::kLineSize - 1;

enum class Rewrite { kNone, kVariable, kNumber };

// One read of the preprocessor: one line of the intermediate text.
struct Piece {
    int line = 0;             // 1-based source line it belongs to
    std::size_t start = 0;    // byte offset of the piece in the source
    std::size_t offset = 0;   // byte offset of the piece within its source line
    int startColumn = 1;      // character column of its first byte within the line
    std::string_view raw;     // the bytes read (in the source), without their line feed, cut at a NUL
    bool comment = false;     // the read began with "/"
    // The normalised line (the raw text for a comment): what "-pp" lists.
    std::string norm;
    // For each character of norm, its index in raw; a piece has at most 99.
    std::array<std::uint8_t, kReadSize> normToRaw{};
    std::string inter;        // the line as written to the intermediate text
    // For each character of inter, its index in raw: a rewritten operand's
    // "N" and value suffix stand at the operand, a label mark's "N" at its "#".
    std::array<std::uint8_t, kReadSize> interToRaw{};

    Rewrite rewrite = Rewrite::kNone;
    int variable = -1;             // rewritten variable: index into Reading::preVariables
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

enum class ReadKind { kComment, kBlank, kVariable, kLabel, kInstruction };
// What a pass makes of one read; the errors are the passes' "ERROR ..."
// (kUndefinedLabel is the second pass's: the first assembles an unknown
// label as 255).
enum class Verdict { kOk, kSkipped, kEnd, kName, kTable, kCode, kOperand, kMemory, kUndefinedLabel };

inline bool isError(Verdict v) { return v != Verdict::kOk && v != Verdict::kSkipped && v != Verdict::kEnd; }

// One read of a pass over the intermediate text, as the first pass judges
// it (going on after an error, as the judging pass does). An intermediate
// line of 99 characters is read as its 99 characters and then its line feed.
struct PassRead {
    int piece = 0;             // the intermediate line it comes from (index into pieces)
    bool read = false;         // reached before END
    ReadKind kind = ReadKind::kBlank;
    Verdict verdict = Verdict::kOk;
    std::string text;          // the read without its last character
    std::string name;          // a definition's name, or an instruction's label reference (at most 19 characters)
    int nameLength = 0;        // characters of that name, counted up to 20
    std::int32_t value = 0;    // a definition's value, or the operand value
    int address = 0;
    int size = 0;              // of an instruction: 1 or 2 bytes
    bool labelOperand = false;
    bool valueOperand = false;
};

struct Reading {
    std::string_view source;
    zorvi::LineIndex lines;
    std::vector<Piece> pieces;
    std::vector<PreVariable> preVariables;
    std::vector<PassRead> reads;
    int endRead = -1;  // the read of END, or -1

    // Line `line` without its line feed and a carriage return before it.
    std::string_view lineText(int line) const { return lines.line(source, line); }
    // Column of byte `offset` of a piece (past its last byte: counted on).
    int column(const Piece& piece, std::size_t offset) const;
    // Byte of the piece's raw text that character `pos` of its norm came
    // from (past the end: just after the last character's byte).
    std::size_t normByte(const Piece& piece, std::size_t pos) const;
    int normColumn(const Piece& piece, std::size_t pos) const { return column(piece, normByte(piece, pos)); }
};

}  // namespace zorvi::assembler

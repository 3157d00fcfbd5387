// Lines and columns as an editor counts them, through everything that makes
// the assembler's own reading differ: lines longer than 98 characters that
// it reads in pieces, tabs, CR LF line ends, comments and UTF-8 text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"
#include "zorvi/assembler.h"
#include "zorvi/diagnostics.h"

namespace {

using zorvi::assembler::diagnose;
using zorvi::assembler::Severity;

// Checks line and column numbers against sources whose lines the assembler reads in pieces of at
// most 99 characters, line feed included. The first test compares the places of the errors, the
// second the map from pieces to source lines that such places depend on. Long lines are built with
// repeat, so the lengths that matter can be read off the rows.
std::string repeat(char c, std::size_t n) { return std::string(n, c); }

struct Row {
    const char* what;
    std::string source;
    std::vector<std::string> errors;  // "LINE:COLUMN" of every error, in order
};

// Leaves the warnings out, so a row lists just its errors even if a long comment draws a warning.
std::vector<std::string> errorPlaces(const std::string& source) {
    std::vector<std::string> places;
    for (const auto& d : diagnose(source))
        if (d.severity == Severity::kError) places.push_back(std::to_string(d.line) + ":" + std::to_string(d.column));
    return places;
}

TEST(DiagnosticLines, CountAsAnEditorDoes) {
    // In the long comments a slash starts each new piece, so the rest is read as a comment too: 1
    // + 98 fills the first piece and the next slash opens the second. Without that slash the rest
    // is read as code, as with `movx` at column 99 + 1 = 100. The row with a NUL gives its length,
    // 18, because a string built from the bare literal would stop at the NUL.
    const std::vector<Row> rows = {
        {"first line", "  movx\n", {"1:3"}},
        {"after comment lines and a blank line", "/ a\n\n/ b\n  movx\n", {"4:3"}},
        {"every error, not only the first", "  movx\n  nop\n  movy\n", {"1:3", "3:3"}},
        {"after a 120-character comment whose rest is a comment",
         "/" + repeat('a', 98) + "/" + repeat('b', 20) + "\n  movx\n", {"2:3"}},
        {"after a 99-character line, whose line feed is read as a line of its own",
         "/" + repeat('a', 98) + "\n  movx\n", {"2:3"}},
        {"after a 250-character comment, read in three pieces",
         "/" + repeat('a', 98) + "/" + repeat('b', 98) + "/" + repeat('c', 51) + "\n  movx\n", {"2:3"}},
        {"in the second piece of a long line", "/" + repeat('a', 98) + "movx\n", {"1:100"}},
        {"CR LF line ends", "/ c\r\n  nop\r\n  movx\r\n", {"3:3"}},
        {"CR LF after 98 characters: the carriage return is the 99th", "/" + repeat('a', 97) + "\r\n  movx\r\n",
         {"2:3"}},
        {"a tab counts as one column", "\t\tmovx\n", {"1:3"}},
        {"tabs around the operands", "\tmov\t$nix,\tr0\n", {"1:6"}},
        {"an inline comment", "  mov 5,r0 / five\n  movx / no such thing\n", {"2:3"}},
        {"a UTF-8 letter counts as one column", "\xc3\xa9 movx\n", {"1:3"}},
        {"after UTF-8 text in a comment", "  nop / \xc3\xa9t\xc3\xa9\n\tinc r9\n", {"2:6"}},
        {"a last line without line feed", "  nop\n  movx", {"2:3"}},
        {"a NUL ends what the line holds", std::string("  nop\0movx\n  movy\n", 18), {"2:3"}},
    };
    for (const Row& row : rows) EXPECT_EQ(errorPlaces(row.source), row.errors) << row.what;
}

// The map from the assembler's intermediate lines back to the file, which
// the diagnostics and the front ends both rely on.
TEST(DiagnosticLines, IntermediateLinesMapBackToTheirSourceLines) {
    struct MapRow {
        const char* what;
        std::string source;
        std::vector<int> lines;  // source line of each intermediate line
    };
    const std::vector<MapRow> rows = {
        {"one piece per short line", "a\nb\nc\n", {1, 2, 3}},
        {"a 120-character line is two pieces", repeat('x', 120) + "\ny\n", {1, 1, 2}},
        {"a 99-character line leaves its line feed as a piece", repeat('x', 99) + "\ny\n", {1, 1, 2}},
        {"98 characters and CR LF", repeat('x', 98) + "\r\ny\r\n", {1, 1, 2}},
        {"97 characters and CR LF fit", repeat('x', 97) + "\r\ny\r\n", {1, 2}},
        {"the last line without line feed", "a\nb", {1, 2}},
        {"an empty file", "", {}},
    };
    for (const MapRow& row : rows) {
        // The pieces from readSource and the map that assemble returns are held to the same list,
        // so the two cannot drift apart. An empty source gives no piece at all.
        const auto reading = zorvi::assembler::readSource(row.source);
        std::vector<int> lines;
        for (const auto& piece : reading.pieces) lines.push_back(piece.line);
        EXPECT_EQ(lines, row.lines) << row.what;
        EXPECT_EQ(zorvi::assembler::assemble(row.source, {}).sourceLineOf, row.lines) << row.what;
    }
}

}  // namespace

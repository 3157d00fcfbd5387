// Diagnostics of an assembly source for people and for their tools: every
// error of the file with its cause and the way out, and warnings for the
// mistakes that assemble without a word. Pure: source text in, a list out;
// the host decides where it goes (stderr, a JSON file, a web page).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorvi::assembler {

enum class Severity { kError, kWarning };

// A stretch of one source line, in the two units tools count in: characters
// (a UTF-8 sequence and a tab count as one each) and bytes. Both ends are
// given; the end is just past the last character. An empty range (start ==
// end) stands between two characters, where a fix inserts its text.
struct LineRange {
    int startColumn = 0;        // 1-based character column of the first character
    int endColumn = 0;          // 1-based character column just past the last one
    std::size_t startByte = 0;  // 0-based byte offset of the first byte within the line
    std::size_t endByte = 0;    // 0-based byte offset just past the last byte
};

// A machine-usable form of one "did you mean": replace `range` of the
// diagnostic's line with `replacement`, written as a source writes it.
struct Fix {
    LineRange range;
    std::string replacement;
};

struct Diagnostic {
    Severity severity = Severity::kError;
    int line = 0;    // 1-based line of the source file, as an editor counts it
    int column = 0;  // 1-based, in characters; a tab counts as one
    std::string message;
    // What the message is about, on `line`: range.startColumn == column. At
    // least one character long where the line has one at `column`.
    LineRange range;
    // One fix for each replacement the message offers ("did you mean `A` or
    // `B`?"), in the order the message names them; empty when it offers none
    // or only forms with a placeholder left in them ("MOV N,R0").
    std::vector<Fix> fixes;
};

struct DiagnoseOptions {
    // The intermediate line (1-based) where the assembler's own passes
    // stopped with an error, or 0. That line always gets an error, even in
    // the unlikely case that the line checks below find none there.
    int seedErrorLine = 0;
};

// Checks every line of `source` (the bytes of the file) on its own: each
// error once, in line order, each warning once. Errors stand exactly on the
// lines that the assembler's passes reject when they reach them.
std::vector<Diagnostic> diagnose(std::string_view source, const DiagnoseOptions& options = {});

// "-w" drops every warning; "--werror" makes every warning an error.
void applyWarningOptions(std::vector<Diagnostic>& diagnostics, bool noWarnings, bool warningsAsErrors);

bool hasErrors(const std::vector<Diagnostic>& diagnostics);

// Errors, and warnings, that formatDiagnostics shows at most by default.
constexpr std::size_t kDefaultMaxErrors = 100;

// "FILE:LINE:COLUMN: error: MESSAGE", then the source line and a caret
// under the column; with `colour`, the usual terminal colours. A line
// longer than 120 characters is shown as the 120 around the column, an
// ellipsis "…" at each end cut off; control bytes other than the tab are
// shown escaped ("\x1b"). At most `maxErrors` errors and as many warnings
// are shown (0: all), then one note: "FILE: note: N more errors not shown"
// (or "... M more warnings ...", or both).
std::string formatDiagnostics(const std::vector<Diagnostic>& diagnostics, std::string_view fileName,
                              std::string_view source, bool colour, std::size_t maxErrors = kDefaultMaxErrors);

}  // namespace zorvi::assembler

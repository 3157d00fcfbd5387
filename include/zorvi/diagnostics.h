// Diagnostics of an assembly source for people and for their tools: every
// error of the file with its cause and the way out, and warnings for the
// mistakes that assemble without a word. Pure: source text in, a list out;
// the host decides where it goes (stderr, a JSON file, a web page).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvi::assembler {

enum class Severity { kError, kWarning };

struct Diagnostic {
    Severity severity = Severity::kError;
    int line = 0;    // 1-based line of the source file, as an editor counts it
    int column = 0;  // 1-based, in characters; a tab counts as one
    std::string message;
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

// "FILE:LINE:COLUMN: error: MESSAGE", then the source line and a caret
// under the column; with `colour`, the usual terminal colours.
std::string formatDiagnostics(const std::vector<Diagnostic>& diagnostics, std::string_view fileName,
                              std::string_view source, bool colour);

}  // namespace zorvi::assembler

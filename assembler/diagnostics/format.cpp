// The compiler form of a diagnostic: location, severity, message, then the
// source line and a caret under the column.
#include <algorithm>

#include "line_text.h"
#include "zorvi/diagnostics.h"

namespace zorvi::assembler {

namespace {

constexpr const char* kBold = "\033[1m";
constexpr const char* kRed = "\033[1;31m";
constexpr const char* kMagenta = "\033[1;35m";
constexpr const char* kGreen = "\033[1;32m";
constexpr const char* kReset = "\033[0m";

// Blanks up to the column: a tab where the line has one, so that the caret
// stands under its character whatever the terminal's tab width.
std::string caretIndent(std::string_view text, int column) {
    std::string indent;
    int c = 1;
    for (std::size_t i = 0; i < text.size() && c < column; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0u) == 0x80u) continue;
        indent += byte == '\t' ? '\t' : ' ';
        ++c;
    }
    for (; c < column; ++c) indent += ' ';
    return indent;
}

}  // namespace

void applyWarningOptions(std::vector<Diagnostic>& diagnostics, bool noWarnings, bool warningsAsErrors) {
    if (noWarnings) {
        diagnostics.erase(std::remove_if(diagnostics.begin(), diagnostics.end(),
                                         [](const Diagnostic& d) { return d.severity == Severity::kWarning; }),
                          diagnostics.end());
        return;
    }
    if (!warningsAsErrors) return;
    for (Diagnostic& d : diagnostics) {
        if (d.severity != Severity::kWarning) continue;
        d.severity = Severity::kError;
        d.message += " [--werror]";
    }
}

bool hasErrors(const std::vector<Diagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity == Severity::kError; });
}

std::string formatDiagnostics(const std::vector<Diagnostic>& diagnostics, std::string_view fileName,
                              std::string_view source, bool colour) {
    std::string out;
    const zorvi::LineIndex lines(source);
    for (const Diagnostic& d : diagnostics) {
        const bool error = d.severity == Severity::kError;
        std::string where(fileName);
        if (d.line > 0) where += ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
        where += ":";
        if (colour) {
            out += std::string(kBold) + where + kReset + " " + (error ? kRed : kMagenta) +
                   (error ? "error:" : "warning:") + kReset + " " + kBold + d.message + kReset + "\n";
        } else {
            out += where + (error ? " error: " : " warning: ") + d.message + "\n";
        }
        if (d.line <= 0) continue;
        const std::string_view text = lines.line(source, d.line);
        out += std::string(text) + "\n";
        out += caretIndent(text, d.column);
        out += colour ? std::string(kGreen) + "^" + kReset + "\n" : std::string("^\n");
    }
    return out;
}

}  // namespace zorvi::assembler

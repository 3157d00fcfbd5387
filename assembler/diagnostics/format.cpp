// The compiler form of a diagnostic: location, severity, message, then the
// source line and a caret under the column. A long line is shown as a
// window around the column, control bytes escaped, and the count shown is
// bounded, so that no source floods a terminal.
#include <algorithm>
#include <cstdio>

#include "line_text.h"
#include "zorvi/diagnostics.h"

namespace zorvi::assembler {

namespace {

constexpr const char* kBold = "\033[1m";
constexpr const char* kRed = "\033[1;31m";
constexpr const char* kMagenta = "\033[1;35m";
constexpr const char* kCyan = "\033[1;36m";
constexpr const char* kGreen = "\033[1;32m";
constexpr const char* kReset = "\033[0m";

// Columns of a source line shown at most; a longer line is cut around the
// column, each cut marked with an ellipsis.
constexpr int kWindow = 120;
constexpr const char* kEllipsis = "\xe2\x80\xa6";

bool isContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }
// A byte that would act on the terminal instead of showing (the tab shows).
bool isControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// Byte offset of character `index` (0-based) of `text`, or its size.
std::size_t byteOfCharacter(std::string_view text, int index) {
    int c = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(text[i])) && ++c == index) return i;
    }
    return text.size();
}

// Appends the line as printed above the caret to `out`, and to `indent`
// the blanks that put the caret under column `column`: a tab where the line
// has one, so that the caret stands under its character whatever the
// terminal's tab width.
void show(std::string_view line, int column, std::string& out, std::string& indent) {
    int total = 0;
    for (const char c : line) total += isContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
    int first = 0;
    int last = total;
    if (total > kWindow) {
        first = std::max(0, std::min(column - 1 - kWindow / 2, total - kWindow));
        last = first + kWindow;
    }
    const std::size_t from = byteOfCharacter(line, first);
    const std::size_t to = last == total ? line.size() : from + byteOfCharacter(line.substr(from), last - first);

    if (first > 0) {
        out += kEllipsis;
        indent += ' ';
    }
    int c = first + 1;
    for (std::size_t i = from; i < to; ++c) {
        std::size_t j = i + 1;
        while (j < to && isContinuation(static_cast<unsigned char>(line[j]))) ++j;
        const unsigned char byte = static_cast<unsigned char>(line[i]);
        if (isControl(byte)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
            if (c < column) indent += "    ";
        } else {
            out.append(line.data() + i, j - i);
            if (c < column) indent += byte == '\t' ? '\t' : ' ';
        }
        i = j;
    }
    if (last < total) out += kEllipsis;
    for (; c < column; ++c) indent += ' ';
}

std::string counted(std::size_t n, const char* what) {
    return std::to_string(n) + " more " + what + (n == 1 ? "" : "s");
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
                              std::string_view source, bool colour, std::size_t maxErrors) {
    // Room for what is shown, about: each diagnostic's place and message,
    // the window of its line and the caret's blanks, and the colours.
    const std::size_t shown = maxErrors > 0 ? std::min(diagnostics.size(), 2 * maxErrors) : diagnostics.size();
    std::size_t room = 0;
    for (std::size_t i = 0; i < shown; ++i) room += fileName.size() + diagnostics[i].message.size() + 2 * kWindow + 64;
    std::string out;
    out.reserve(room);
    const zorvi::LineIndex lines(source);
    std::size_t errors = 0, warnings = 0, moreErrors = 0, moreWarnings = 0;
    std::string indent;
    for (const Diagnostic& d : diagnostics) {
        const bool error = d.severity == Severity::kError;
        if (maxErrors > 0 && (error ? errors : warnings) >= maxErrors) {
            ++(error ? moreErrors : moreWarnings);
            continue;
        }
        ++(error ? errors : warnings);
        if (colour) out += kBold;
        out += fileName;
        if (d.line > 0) {
            out += ':';
            out += std::to_string(d.line);
            out += ':';
            out += std::to_string(d.column);
        }
        out += ':';
        if (colour) {
            out += kReset;
            out += ' ';
            out += error ? kRed : kMagenta;
            out += error ? "error:" : "warning:";
            out += kReset;
            out += ' ';
            out += kBold;
            out += d.message;
            out += kReset;
        } else {
            out += error ? " error: " : " warning: ";
            out += d.message;
        }
        out += '\n';
        if (d.line <= 0) continue;
        indent.clear();
        show(lines.line(source, d.line), d.column, out, indent);
        out += '\n';
        out += indent;
        if (colour) out += kGreen;
        out += '^';
        if (colour) out += kReset;
        out += '\n';
    }
    if (moreErrors + moreWarnings > 0) {
        std::string note;
        if (moreErrors > 0) note = counted(moreErrors, "error");
        if (moreWarnings > 0) note += (note.empty() ? "" : " and ") + counted(moreWarnings, "warning");
        note += " not shown";
        const std::string where = std::string(fileName) + ":";
        out += colour ? std::string(kBold) + where + kReset + " " + kCyan + "note:" + kReset + " " + note + "\n"
                      : where + " note: " + note + "\n";
    }
    return out;
}

}  // namespace zorvi::assembler

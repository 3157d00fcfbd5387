// What bounds the diagnostics of any source: one of each kind per line
// however long it is, a window of the line around the column, a cap on how
// many are shown, and control bytes that never reach the terminal raw.
// Counts, not times: the times are measured in bench/.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "zorvi/diagnostics.h"

namespace {

using zorvi::assembler::Diagnostic;
using zorvi::assembler::diagnose;
using zorvi::assembler::formatDiagnostics;
using zorvi::assembler::Severity;

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A line read in a thousand pieces, each of them wrong the same way.
TEST(DiagnosticBounds, OneOfEachKindOnALongLine) {
    const std::vector<std::string> lines = {
        repeat(" mov r9,r0 ", 10000),          // the same error in every piece
        repeat(" jmp #nowhere ", 8000),        // undefined labels
        "/" + std::string(100000, 'c'),         // a comment: one warning, no error
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 20));
        const auto ds = diagnose(line + "\n stop\n");
        std::map<std::string, int> perMessageStart;
        int onLine = 0;
        for (const Diagnostic& d : ds) {
            if (d.line != 1) continue;
            ++onLine;
            ++perMessageStart[d.message.substr(0, 25)];
        }
        EXPECT_GE(onLine, 1);
        EXPECT_LE(onLine, 3) << "one per kind, not one per piece";
        for (const auto& [start, n] : perMessageStart) EXPECT_EQ(n, 1) << start;
    }
}

std::string errorLines(int n) {
    std::string source;
    for (int i = 0; i < n; ++i) source += " movx\n";
    return source + " stop\n";
}

TEST(DiagnosticBounds, ShownUpToTheCapThenOneNote) {
    struct Case {
        int errors;
        std::size_t maxErrors;
        std::size_t shown;
        std::string note;  // "" for none
    };
    const std::vector<Case> cases = {
        {150, zorvi::assembler::kDefaultMaxErrors, 100, "p.asm: note: 50 more errors not shown\n"},
        {100, zorvi::assembler::kDefaultMaxErrors, 100, ""},
        {101, zorvi::assembler::kDefaultMaxErrors, 100, "p.asm: note: 1 more error not shown\n"},
        {150, 0, 150, ""},
        {5, 2, 2, "p.asm: note: 3 more errors not shown\n"},
    };
    for (const Case& c : cases) {
        const std::string source = errorLines(c.errors);
        const auto ds = diagnose(source);
        ASSERT_EQ(ds.size(), static_cast<std::size_t>(c.errors));
        const std::string text = formatDiagnostics(ds, "p.asm", source, false, c.maxErrors);
        SCOPED_TRACE(std::to_string(c.errors) + " errors, at most " + std::to_string(c.maxErrors));
        EXPECT_EQ(count(text, ": error: "), c.shown);
        if (c.note.empty()) {
            EXPECT_EQ(count(text, "note:"), 0u);
        } else {
            ASSERT_GE(text.size(), c.note.size());
            EXPECT_EQ(text.substr(text.size() - c.note.size()), c.note);
        }
    }
}

TEST(DiagnosticBounds, WarningsHaveTheirOwnCap) {
    std::string source;
    for (int i = 0; i < 3; ++i) source += " movx\n";
    for (int i = 0; i < 4; ++i) source += "#l" + std::to_string(i) + " nop\n";
    source += " stop\n";
    const std::string text = formatDiagnostics(diagnose(source), "p.asm", source, false, 2);
    EXPECT_EQ(count(text, ": error: "), 2u);
    EXPECT_EQ(count(text, ": warning: "), 2u);
    EXPECT_NE(text.find("p.asm: note: 1 more error and 6 more warnings not shown\n"), std::string::npos) << text;
}

// The caret line of a diagnostic at `column` of `line`: the text shown and
// the character the caret stands under.
struct CaretLine {
    std::string shown;
    std::string under;  // the shown character above the caret
    std::size_t width;  // characters shown
};

CaretLine caretLine(const std::string& line, int column) {
    Diagnostic d;
    d.line = 1;
    d.column = column;
    d.message = "m";
    const std::string text = formatDiagnostics({d}, "p.asm", line + "\n", false);
    const std::size_t a = text.find('\n') + 1;
    const std::size_t b = text.find('\n', a);
    CaretLine c;
    c.shown = text.substr(a, b - a);
    const std::string caret = text.substr(b + 1, text.find('\n', b + 1) - b - 1);
    // Characters of the shown text (the ellipsis is one) up to the caret.
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < c.shown.size();) {
        std::size_t j = i + 1;
        while (j < c.shown.size() && (static_cast<unsigned char>(c.shown[j]) & 0xC0u) == 0x80u) ++j;
        chars.push_back(c.shown.substr(i, j - i));
        i = j;
    }
    c.width = chars.size();
    const std::size_t at = caret.size() - 1;
    c.under = at < chars.size() ? chars[at] : "";
    return c;
}

TEST(DiagnosticBounds, LongLineShownAsAWindowAroundTheColumn) {
    const std::string ellipsis = "\xe2\x80\xa6";
    struct Case {
        int column;
        bool cutBefore, cutAfter;
    };
    const std::vector<Case> cases = {{500, true, true}, {3, false, true}, {998, true, false}};
    for (const Case& c : cases) {
        std::string line(1000, '.');
        line[static_cast<std::size_t>(c.column - 1)] = 'X';
        const CaretLine shown = caretLine(line, c.column);
        SCOPED_TRACE(c.column);
        EXPECT_EQ(shown.under, "X");
        EXPECT_EQ(shown.width, 120u + (c.cutBefore ? 1 : 0) + (c.cutAfter ? 1 : 0));
        EXPECT_EQ(shown.shown.rfind(ellipsis, 0) == 0, c.cutBefore);
        EXPECT_EQ(shown.shown.size() >= 3 && shown.shown.substr(shown.shown.size() - 3) == ellipsis, c.cutAfter);
    }
    // A line of 120 characters is shown whole.
    const CaretLine whole = caretLine(std::string(119, '.') + "X", 120);
    EXPECT_EQ(whole.width, 120u);
    EXPECT_EQ(whole.under, "X");
}

TEST(DiagnosticBounds, ControlBytesShownEscaped) {
    const std::string line = std::string(" mov \x1b[31m,\0r0\x07", 15);
    Diagnostic d;
    d.line = 1;
    d.column = 14;  // the "r"
    d.message = "m";
    const std::string text = formatDiagnostics({d}, "p.asm", line + "\n", false);
    EXPECT_EQ(text, "p.asm:1:14: error: m\n"
                    " mov \\x1b[31m,\\x00r0\\x07\n"
                    "                   ^\n");
}

}  // namespace

// What tools build on besides the message: the range of each diagnostic,
// the fixes of its "did you mean", and the tokens of the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zorvi/assembler.h"
#include "zorvi/diagnostics.h"

namespace {

using zorvi::assembler::AssembleOptions;
using zorvi::assembler::Diagnostic;
using zorvi::assembler::SourceToken;
using zorvi::assembler::TokenKind;

// Assembles small sources and checks what comes back besides the message text: byte and column
// ranges, replacement texts and source tokens. Lines and columns count from 1 while byte offsets
// count from 0 within their line, so lineOf cuts out the line first and the tests index into that
// text. The fix tests write a replacement back into the source and assemble it again. The line
// given to lineOf must exist in the source: npos + 1 wraps to 0, so the search would start over at
// the first line.
std::string lineOf(const std::string& source, int line) {
    std::size_t start = 0;
    for (int l = 1; l < line; ++l) start = source.find('\n', start) + 1;
    std::size_t end = source.find('\n', start);
    return source.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<Diagnostic> diagnosticsOf(const std::string& source) {
    return zorvi::assembler::assemble(source, AssembleOptions{}).diagnostics;
}

// The text a range covers, by bytes and by columns (both must agree).
struct Covered {
    std::string byBytes;
    int columns = 0;
};
// The end byte is exclusive. A start byte past the end of the line makes substr throw, which fails
// the test too.
Covered covered(const std::string& source, const Diagnostic& d) {
    const std::string text = lineOf(source, d.line);
    return {text.substr(d.range.startByte, d.range.endByte - d.range.startByte),
            d.range.endColumn - d.range.startColumn};
}

TEST(DiagnosticRange, CoversWhatTheMessageIsAbout) {
    struct Case {
        std::string source;
        std::string covered;
        int column;
    };
    // Columns count from 1, so `r9` at byte 5 of the first source is column 6. In the last source
    // the two-byte letter takes bytes 1 and 2, which puts `r9` at byte 7 and also at column 7;
    // without that letter's extra byte, byte 7 would be column 8.
    const std::vector<Case> cases = {
        {" mov r9,r0\n stop\n", "r9", 6},
        {"\tmovv r0,r1\n stop\n", "movv", 2},
        {" jmp #lopp\n#loop\n stop\n", "#lopp", 6},
        // A two-byte character before the mistake: one column, two bytes.
        {" mov 5,r0 /\xc3\xa9\n \xc3\xa9mov r9,r0\n stop\n", "r9", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto ds = diagnosticsOf(c.source);
        ASSERT_FALSE(ds.empty());
        const Diagnostic* d = nullptr;
        // The loop overwrites d at each match, so the last error is the one checked, and warnings
        // are passed over.
        for (const Diagnostic& x : ds)
            if (x.severity == zorvi::assembler::Severity::kError) d = &x;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->column, c.column);
        EXPECT_EQ(d->range.startColumn, d->column);
        const Covered got = covered(c.source, *d);
        EXPECT_EQ(got.byBytes, c.covered);
        // The size of the expected text is in bytes; it can stand for columns here because the
        // covered words are plain ASCII.
        EXPECT_EQ(got.columns, static_cast<int>(c.covered.size())) << d->message;
    }
}

// Every range of every diagnostic lies inside its line, in order.
TEST(DiagnosticRange, WithinTheLine) {
    // Mixes an operand missing, a name defined twice, a label without a match, a line of blanks
    // and a lone comma, so that ranges at the end of a line are tried as well.
    const std::string source = " mov r9\n$a 5\n$a 6\n jz #x\n#y\n    \n mov (r1)+,r0\n nop , \n";
    for (const Diagnostic& d : diagnosticsOf(source)) {
        SCOPED_TRACE(d.message);
        const std::string text = lineOf(source, d.line);
        EXPECT_LE(d.range.startByte, d.range.endByte);
        // Equality is allowed because the end is exclusive: a range that reaches the end of the
        // line ends at text.size().
        EXPECT_LE(d.range.endByte, text.size());
        EXPECT_LE(d.range.startColumn, d.range.endColumn);
    }
}

std::string applied(const std::string& source, const Diagnostic& d, std::size_t fix) {
    std::size_t start = 0;
    for (int l = 1; l < d.line; ++l) start = source.find('\n', start) + 1;
    std::string out = source;
    const auto& f = d.fixes[fix];
    out.replace(start + f.range.startByte, f.range.endByte - f.range.startByte, f.replacement);
    return out;
}

// Each "did you mean" comes with its fix; the first fix applied, the line
// assembles without an error.
TEST(DiagnosticFix, OneForEachSuggestionAndTheFirstMends) {
    struct Case {
        std::string source;
        std::vector<std::string> replacements;
    };
    const std::vector<Case> cases = {
        {"#loop\n jmp #lopp\n stop\n", {"#LOOP"}},
        {"$count 3\n mov $cuont,r0\n stop\n", {"$COUNT"}},
        {"#top\n jmp top\n stop\n", {"#TOP"}},
        {" stp\n", {"STOP"}},
        {" mov r0 r1\n stop\n", {"MOV R0,R1"}},
        // The user's value stands in the place of N.
        {" mov 5,r0,r1\n stop\n", {"MOV R0,R1", "MOV 5,R0", "MOV 5,R1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto ds = diagnosticsOf(c.source);
        // Takes the first error, since a warning may come before it in the list.
        const auto error = std::find_if(ds.begin(), ds.end(), [](const Diagnostic& x) {
            return x.severity == zorvi::assembler::Severity::kError;
        });
        ASSERT_NE(error, ds.end());
        const Diagnostic& d = *error;
        std::vector<std::string> got;
        for (const auto& f : d.fixes) got.push_back(f.replacement);
        // Must stop the test on a mismatch: the expected lists all hold at least one entry, so
        // equality also guarantees that fix 0 exists for the call below.
        ASSERT_EQ(got, c.replacements) << d.message;
        const std::string mended = applied(c.source, d, 0);
        // Warnings may remain in the mended source; an error may not.
        EXPECT_FALSE(zorvi::assembler::hasErrors(diagnosticsOf(mended))) << mended;
    }
}

// A template whose operand the user must still choose is named, not offered.
TEST(DiagnosticFix, NoneWithAPlaceholderLeft) {
    // A capital N straight after a space is the sign of a placeholder operand, as in `MOV N,R0`.
    for (const Diagnostic& d : diagnosticsOf(" jmpp\n mov r0\n stop\n"))
        for (const auto& f : d.fixes) EXPECT_EQ(f.replacement.find(" N"), std::string::npos) << f.replacement;
}

// Tokens have to be asked for, and they must come even with the diagnostics switched off.
std::vector<SourceToken> tokensOf(const std::string& source) {
    AssembleOptions options;
    options.withTokens = true;
    options.withDiagnostics = false;
    return zorvi::assembler::assemble(source, options).tokens;
}

struct Expected {
    TokenKind kind;
    std::string text;
    std::string symbol;
    bool definition;
};

// Cuts the text out of the source by offset and length, so a wrong position shows up as a wrong
// text in the comparison.
std::vector<Expected> described(const std::string& source) {
    std::vector<Expected> out;
    for (const SourceToken& t : tokensOf(source))
        out.push_back({t.kind, lineOf(source, t.line).substr(t.offset, t.length), t.symbol, t.definition});
    return out;
}

// EXPECT_EQ on the vectors needs this, and the printer below makes a failure readable, for example
// a kind number followed by `:#Loop:#LOOP:def`.
bool operator==(const Expected& a, const Expected& b) {
    return a.kind == b.kind && a.text == b.text && a.symbol == b.symbol && a.definition == b.definition;
}
std::ostream& operator<<(std::ostream& os, const Expected& e) {
    return os << static_cast<int>(e.kind) << ":" << e.text << ":" << e.symbol << (e.definition ? ":def" : "");
}

TEST(SourceTokens, EveryKindWithItsSymbol) {
    using K = TokenKind;
    struct Case {
        std::string source;
        std::vector<Expected> tokens;
    };
    // The symbol is the upper-case name, given for labels and variables and empty for the other
    // kinds. Brackets, commas and the `+` of `(r2+)` yield no token, and a carriage return is not
    // part of a comment. What follows a label on its line is one invalid token, blanks included.
    const std::vector<Case> cases = {
        {"$limit 10 / max\n", {{K::kVariable, "$limit", "$LIMIT", true}, {K::kNumber, "10", "", false},
                               {K::kComment, "/ max", "", false}}},
        {"#Loop\n", {{K::kLabel, "#Loop", "#LOOP", true}}},
        {"#loop inc r0\n", {{K::kLabel, "#loop", "#LOOP", true}, {K::kInvalid, "inc r0", "", false}}},
        {"\tmov\t$v , (r1)\n", {{K::kMnemonic, "mov", "", false}, {K::kVariable, "$v", "$V", false},
                                {K::kRegister, "r1", "", false}}},
        {"  mov (r2+),R0\n", {{K::kMnemonic, "mov", "", false}, {K::kRegister, "r2", "", false},
                              {K::kRegister, "R0", "", false}}},
        {" jnz #top\n", {{K::kMnemonic, "jnz", "", false}, {K::kLabel, "#top", "#TOP", false}}},
        {" mov (200),r9\n", {{K::kMnemonic, "mov", "", false}, {K::kNumber, "200", "", false},
                             {K::kInvalid, "r9", "", false}}},
        {" push pc\n end\n", {{K::kMnemonic, "push", "", false}, {K::kRegister, "pc", "", false},
                              {K::kDirective, "end", "", false}}},
        {"/ a comment\r\n", {{K::kComment, "/ a comment", "", false}}},
        {" foo 0x10\n", {{K::kInvalid, "foo", "", false}, {K::kInvalid, "0x10", "", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(described(c.source), c.tokens);
    }
}

// A line longer than one read: the tokens of the later pieces stand at
// their bytes of the whole line.
TEST(SourceTokens, OffsetsOfALongLineAreTheLines) {
    // The blank and `nop` take 4 bytes and the padding 100, so `inc` starts at 104 and `r1` at 104
    // + 3 + 1 = 108. A piece holds 99 characters, so within the second piece `inc` would stand at
    // 5, which is the offset this test rules out.
    const std::string source = " nop" + std::string(100, ' ') + "inc r1\n";
    const auto tokens = tokensOf(source);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].offset, 104u);
    EXPECT_EQ(tokens[1].length, 3u);
    EXPECT_EQ(tokens[2].offset, 108u);
    EXPECT_EQ(tokens[2].line, 1);
}

TEST(SourceTokens, OnlyWhenAsked) {
    EXPECT_TRUE(zorvi::assembler::assemble(" nop\n", AssembleOptions{}).tokens.empty());
}

}  // namespace

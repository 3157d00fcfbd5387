// The language service's answers on small sources, the cursor marked "|".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cursor.h"
#include "zorvi/language.h"

namespace {

namespace lang = zorvi::language;
using languagetest::covered;
using languagetest::marked;

// Applies edits as an editor does: all ranges refer to the text of `doc` before any change. The
// edits must not overlap. They are taken by value because they are sorted here.
std::string applied(const lang::Document& doc, std::vector<lang::TextEdit> edits) {
    // Last edit first, so that the offsets of those still to come stay right. Going forward,
    // "#loop" changed to "#again" would push every later range one byte to the right.
    std::sort(edits.begin(), edits.end(), [&](const lang::TextEdit& a, const lang::TextEdit& b) {
        return doc.offsetOf(a.range.start) > doc.offsetOf(b.range.start);
    });
    std::string text = doc.text();
    for (const lang::TextEdit& e : edits) {
        const std::size_t from = doc.offsetOf(e.range.start);
        // The length comes from the unchanged document, which still agrees with `text` here:
        // everything changed so far lies behind this range.
        text.replace(from, doc.offsetOf(e.range.end) - from, e.newText);
    }
    return text;
}

const char kCountdown[] =
    "$START 5\n"
    "$DISPLAY 0\n"
    "\tmov $START,r0\n"
    "#loop\n"
    "\tout $DISPLAY\t/ to port 0\n"
    "\tdec r0\n"
    "\tjnz #loop\n"
    "\tstop\n"
    "\tend\n";

// Exactly two diagnostics, so the missing END is not reported as a third. The fix writes the label
// in capitals, as the assembler keeps names, though the source has it in small letters.
TEST(Diagnostics, RangesAndFixesOnTheLine) {
    const lang::Document doc("#loop\n\tmovv r0,r1\n\tjmp #lopp\n\tstop\n");
    const auto ds = lang::diagnostics(doc);
    ASSERT_EQ(ds.size(), 2u);
    EXPECT_EQ(covered(doc, ds[0].range), "movv");
    EXPECT_EQ(ds[0].severity, lang::Severity::kError);
    EXPECT_EQ(covered(doc, ds[1].range), "#lopp");
    ASSERT_EQ(ds[1].fixes.size(), 1u);
    EXPECT_EQ(ds[1].fixes[0].newText, "#LOOP");
    EXPECT_EQ(covered(doc, ds[1].fixes[0].range), "#lopp");
}

TEST(SemanticTokens, EveryKindInOrder) {
    const lang::Document doc("$V 5 / five\n#top\n\tmov $V,r0\n\tjmp #top\n\tfoo\n\tend\n");
    std::vector<std::pair<lang::TokenKind, std::string>> got;
    lang::Position last{0, 0};
    for (const lang::Token& t : lang::semanticTokens(doc)) {
        EXPECT_EQ(t.range.start.line, t.range.end.line);
        // Each token must start at or after the end of the one before, so the list is sorted and
        // nothing overlaps. With the check above, a token also never runs over a line end.
        EXPECT_TRUE(t.range.start.line > last.line ||
                    (t.range.start.line == last.line && t.range.start.column >= last.column));
        last = t.range.end;
        got.emplace_back(t.kind, covered(doc, t.range));
    }
    using K = lang::TokenKind;
    // Blanks and commas give no token. An unknown word in the mnemonic's place still gives one, of
    // the invalid kind, and END counts as a directive and not as a mnemonic.
    const std::vector<std::pair<K, std::string>> want = {
        {K::kVariable, "$V"}, {K::kNumber, "5"},  {K::kComment, "/ five"}, {K::kLabel, "#top"},
        {K::kMnemonic, "mov"}, {K::kVariable, "$V"}, {K::kRegister, "r0"}, {K::kMnemonic, "jmp"},
        {K::kLabel, "#top"},   {K::kInvalid, "foo"}, {K::kDirective, "end"},
    };
    EXPECT_EQ(got, want);
}

struct HoverCase {
    const char* source;
    std::vector<std::string> shows;  // each must be in the text
    const char* over;                // the token the hover stands on
};

TEST(Hover, TellsWhatTheTokenIs) {
    // A cursor right behind a token, as in "stop|", still stands on it. Numbers are shown as the
    // byte they become: 300 - 256 = 44, and -5 is 256 - 5 = 251. The label is at address 1 because
    // NOP before it takes one byte, and the two bytes found there are those of MOV.
    const std::vector<HoverCase> cases = {
        // An assembled instruction: its row of the table and its bytes.
        {"$V 5\n\tm|ov $V,r0\n\tstop\n", {"`MOV N,R0`", "code 208 (0xD0), 2 bytes", "R0 := n", "`MOV n,R0`", "left alone", "at address 0: D0 05"}, "mov"},
        {"\tad|d r1,r2\n\tstop\n", {"`ADD R1,R2`", "code 70", "R2 := R1 + R2", "C := sum > 255"}, "add"},
        {"\tstop|\n", {"`STOP`", "code 170", "none (the run ends)"}, "stop"},
        // Not assembled: every form of the mnemonic.
        {"\tjmp| r0\n\tstop\n", {"**JMP**", "`JMP N`", "193"}, "jmp"},
        {"$COUNT 3\n\tmov $CO|UNT,r0\n\tstop\n", {"`$COUNT`: variable, value 3", "0x03", "0b00000011", "line 1"}, "$COUNT"},
        {"$NEG -5\n\tmov $N|EG,r0\n\tstop\n", {"variable, value -5", "as a byte: 251 = 0xFB"}, "$NEG"},
        {"\tnop\n#here\n\tmov 7,r0\n\tjmp #he|re\n", {"address 1 (0x01)", "bytes there: D0 07", "`MOV N,R0`"}, "#here"},
        // Numbers: the byte the assembler takes.
        {"\tmov 1|0,r0\n\tstop\n", {"10 = 0x0A = 0b00001010"}, "10"},
        {"\tmov 30|0,r0\n\tstop\n", {"44 = 0x2C = 0b00101100"}, "300"},
        {"$V 2|00\n\tstop\n", {"the value of `$V`, 200", "0xC8"}, "200"},
        {"\ten|d\n", {"**END**"}, "end"},
    };
    for (const HoverCase& c : cases) {
        SCOPED_TRACE(c.source);
        const auto m = marked(c.source);
        const lang::Document doc(m.text);
        lang::Hover h;
        ASSERT_TRUE(lang::hover(doc, m.at, h));
        for (const std::string& s : c.shows) EXPECT_NE(h.markdown.find(s), std::string::npos) << s << "\n" << h.markdown;
        // The range is compared as the source writes it, in its own case, while the text shown may
        // use capitals.
        EXPECT_EQ(covered(doc, h.range), c.over);
    }
}

// The three sources put the cursor on a blank before a comment, on an empty line and inside a
// register's name.
TEST(Hover, NothingOnBlanksAndRegisters) {
    for (const char* source : {"\tmov 5,r0 |  / c\n", "|\n", "\tmov 5,r|0\n"}) {
        SCOPED_TRACE(source);
        const auto m = marked(source);
        lang::Hover h;
        EXPECT_FALSE(lang::hover(lang::Document(m.text), m.at, h)) << h.markdown;
    }
}

std::vector<std::string> labels(const std::vector<lang::CompletionItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.label);
    return out;
}

// An exact comparison, case included: "mov" is offered in small letters but "#LOOP" in capitals,
// so a change of case in the items fails the tests.
bool has(const std::vector<std::string>& list, const std::string& x) {
    return std::find(list.begin(), list.end(), x) != list.end();
}

TEST(Completion, ByWhereTheCursorIs) {
    const std::string names = "$COUNT 3\n#loop\n";
    struct Case {
        std::string source;
        std::vector<std::string> offered;
        std::vector<std::string> notOffered;
    };
    // What is offered follows from the forms of the mnemonic and from the sigil already typed: "#"
    // leaves the labels, "$" the variables. OUT takes a port and gets the digits 0 to 9, but not
    // 10; INC takes a register alone, so neither names nor the program counter appear.
    const std::vector<Case> cases = {
        {names + "\t|\n", {"mov", "jnz", "stop", "end"}, {"r0", "#LOOP"}},
        {names + "\tmo|\n", {"mov"}, {"r0"}},
        {names + "\tjnz #|\n", {"#LOOP"}, {"$COUNT", "mov"}},
        {names + "\tmov $|\n", {"$COUNT"}, {"#LOOP"}},
        {names + "\tout |\n", {"0", "9", "$COUNT", "r0"}, {"10", "pc"}},
        {names + "\tmov |\n", {"r0", "r3", "pc", "$COUNT"}, {"0"}},
        {names + "\tinc |\n", {"r0"}, {"$COUNT", "#LOOP", "pc"}},
        // Column 1 names a definition; a comment is free text.
        {names + "$|\n", {}, {"$COUNT"}},
        {names + "\tnop / mo|\n", {}, {"mov"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto m = marked(c.source);
        const auto got = labels(lang::completion(lang::Document(m.text), m.at));
        for (const auto& x : c.offered) EXPECT_TRUE(has(got, x)) << x;
        for (const auto& x : c.notOffered) EXPECT_FALSE(has(got, x)) << x;
        // No expected item means that the list must be empty, which says more than the few names
        // in notOffered.
        if (c.offered.empty()) {
            EXPECT_TRUE(got.empty());
        }
    }
}

TEST(Completion, MnemonicsNameTheirForms) {
    const auto m = marked("\t|\n");
    // The loop leaves the test as soon as it has checked "out"; the failure after it is reached
    // only when the list lacks that item.
    for (const auto& item : lang::completion(lang::Document(m.text), m.at)) {
        if (item.label != "out") continue;
        EXPECT_NE(item.detail.find("OUT N"), std::string::npos);
        EXPECT_NE(item.detail.find("OUT R0,(R1)"), std::string::npos);
        // The documentation, asked for on its own: every form with its effect.
        const std::string doc = lang::mnemonicDocumentation(item.label);
        EXPECT_NE(doc.find("| `OUT N` | 206 | 2 | port[n] := R0 |"), std::string::npos) << doc;
        EXPECT_NE(doc.find("| `OUT R0,(R1)` | 175 | 1 | port[R1] := R0 |"), std::string::npos) << doc;
        // An unknown mnemonic gives an empty text, not an error.
        EXPECT_EQ(lang::mnemonicDocumentation("outt"), "");
        return;
    }
    FAIL() << "no out";
}

TEST(Navigation, DefinitionAndReferencesOfLabelsAndVariables) {
    const auto m = marked("\tjmp #end|it\n$V 1\n#endit\n\tmov $V,r0\n\tout $V\n\tjmp #ENDIT\n");
    const lang::Document doc(m.text);
    lang::Range def;
    ASSERT_TRUE(lang::definition(doc, m.at, def));
    EXPECT_EQ(def.start.line, 2);
    EXPECT_EQ(covered(doc, def), "#endit");
    EXPECT_EQ(lang::references(doc, m.at, true).size(), 3u);
    EXPECT_EQ(lang::references(doc, m.at, false).size(), 2u);
    // A variable, from its definition.
    const auto refs = lang::references(doc, {1, 1}, false);
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].start.line, 3);
    EXPECT_EQ(refs[1].start.line, 4);
    // Neither on a mnemonic nor on an undefined name.
    EXPECT_FALSE(lang::definition(doc, {0, 2}, def));
    // The name is used but nowhere defined, so there is no range to go to.
    EXPECT_FALSE(lang::definition(lang::Document("\tjmp #nowhere\n"), {0, 7}, def));
}

// The new name may come with its sigil or without; without it, the edits add the "#" themselves.
// The case typed by the user is kept, and uses in another case are changed too.
TEST(Rename, EveryUseAndTheDefinition) {
    const auto m = marked("#lo|op\n\tdec r0\n\tjnz #loop\n\tjmp #LOOP\n");
    const lang::Document doc(m.text);
    const lang::RenameResult r = lang::rename(doc, m.at, "again");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(applied(doc, r.edits), "#again\n\tdec r0\n\tjnz #again\n\tjmp #again\n");
    // In a source with mistakes too: a label that a suggestion names
    // ("did you mean `#LOOP`?") may be renamed, though the suggestion goes.
    const lang::Document broken("#loop\n\tjnz #lopp\n\tjmp #loop\n");
    const lang::RenameResult inBroken = lang::rename(broken, {0, 2}, "again");
    ASSERT_TRUE(inBroken.ok) << inBroken.error;
    // Only the two real uses change. The misspelt "#lopp" is a different name, and renaming must
    // not mend it along the way.
    EXPECT_EQ(applied(broken, inBroken.edits), "#again\n\tjnz #lopp\n\tjmp #again\n");
    const lang::RenameResult withSigil = lang::rename(doc, m.at, "#Again");
    ASSERT_TRUE(withSigil.ok) << withSigil.error;
    EXPECT_EQ(withSigil.edits.size(), 3u);
}

TEST(Rename, RefusedWhenItWouldChangeTheProgram) {
    const std::string source = "$A 1\n$COUNT 2\n#top\n\tmov $COUNT,r0\n\tmov $A,r1\n\tjmp #top\n";
    struct Case {
        lang::Position at;
        std::string newName;
        std::string why;  // a piece of the refusal
    };
    // Position {1, 2} lies in the definition of $COUNT, and {3, 2} in the mnemonic of the first
    // instruction. Names are compared without regard to case, and the sigil counts towards their
    // length of eleven.
    const std::vector<Case> cases = {
        {{1, 2}, "A", "already a name"},                      // clash with $A
        {{1, 2}, "$a", "already a name"},                     // case does not tell names apart
        {{1, 2}, "ZBCDEFGHIJK", "would be cut to `$ZBCDEFGHIJ`"},  // 12 with its "$"
        {{1, 2}, "#COUNT", "its name begins with `$`"},
        {{1, 2}, "AB", "assemble differently"},               // $A would be read inside $AB
        {{1, 2}, "x y", "no blank"},
        {{1, 2}, "", "empty"},
        {{3, 2}, "X", "no variable or label here"},
    };
    const lang::Document doc(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName);
        const lang::RenameResult r = lang::rename(doc, c.at, c.newName);
        EXPECT_FALSE(r.ok);
        // A refusal carries no edits, so that a client cannot apply part of a rename.
        EXPECT_TRUE(r.edits.empty());
        EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    }
    // Ten characters and the "$" fit.
    EXPECT_TRUE(lang::rename(doc, {1, 2}, "ZBCDEFGHIJ").ok);
}

// Names are given in capitals while the ranges cover the source as written. The label's address is
// 2 because the MOV before it takes two bytes; the definitions above it take none.
TEST(Symbols, LabelsAndVariablesWithValues) {
    const lang::Document doc(kCountdown);
    const auto symbols = lang::documentSymbols(doc);
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(symbols[0].name, "$START");
    EXPECT_EQ(symbols[0].kind, lang::SymbolKind::kVariable);
    EXPECT_EQ(symbols[0].detail, "= 5");
    EXPECT_EQ(symbols[2].name, "#LOOP");
    EXPECT_EQ(symbols[2].kind, lang::SymbolKind::kLabel);
    EXPECT_EQ(symbols[2].detail, "address 2");
    EXPECT_EQ(covered(doc, symbols[2].selectionRange), "#loop");
    EXPECT_EQ(symbols[2].range.start.line, 3);
}

TEST(CodeActions, AQuickFixForEachSuggestionThatMends) {
    const lang::Document doc("$count 3\n\tmov $cuont,r0\n\tstp\n");
    const auto actions = lang::codeActions(doc, {{1, 0}, {2, 0}});
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].title, "Change to `$COUNT`");
    EXPECT_TRUE(actions[0].preferred);
    EXPECT_EQ(actions[1].edit.newText, "STOP");
    // Both applied, the source assembles without a diagnostic.
    const lang::Document mended(applied(doc, {actions[0].edit, actions[1].edit}));
    EXPECT_TRUE(lang::diagnostics(mended).empty()) << mended.text();
    // Only the lines asked for.
    EXPECT_TRUE(lang::codeActions(doc, {{0, 0}, {0, 3}}).empty());
}

TEST(Format, TheExamplesLayout) {
    const lang::Document doc(
        "/ a comment line   \n"
        "$START 5   / five\n"
        "   mov $START,r0\n"
        "#loop\n"
        "  out 0 / show it\n"
        "\t\tdec r0\n"
        "        jnz #loop        /   again\n"
        "      \n"
        " stop\n");
    // With a tab counted as eight columns, the comments behind code all start at column 28:
    // "$START 5" is 8 wide and gets 20 blanks, "out 0" ends at 13 and gets 15. Blanks inside a
    // comment stay, those at a line's end go.
    const std::string want =
        "/ a comment line\n"
        "$START 5                    / five\n"
        "\tmov $START,r0\n"
        "#loop\n"
        "\tout 0               / show it\n"
        "\tdec r0\n"
        "\tjnz #loop           /   again\n"
        "\n"
        "\tstop\n";
    const lang::Document formatted(applied(doc, lang::format(doc)));
    EXPECT_EQ(formatted.text(), want);
    // Formatting moves blanks only, so the assembled bytes must not change.
    EXPECT_EQ(formatted.analysis().image, doc.analysis().image);
    EXPECT_TRUE(lang::format(formatted).empty()) << "a second formatting changes more";
}

TEST(Format, LeavesWhatItMustNotTouch) {
    // An error line in column 1 stays as the user wrote it; a long comment is
    // not padded past the line length the assembler reads in one piece.
    const std::string longComment(80, 'x');
    const lang::Document doc("mov 5,r0\n\tnop / " + longComment + "\n");
    const lang::Document formatted(applied(doc, lang::format(doc)));
    // The expected text is the source itself, so no edits at all and edits that change nothing
    // both pass.
    EXPECT_EQ(formatted.text(), "mov 5,r0\n\tnop / " + longComment + "\n");
}

TEST(InlayHints, AddressAndBytesOfEachInstruction) {
    const lang::Document doc(kCountdown);
    // A range that ends past the last line takes in the whole source.
    const auto hints = lang::inlayHints(doc, {{0, 0}, {99, 0}});
    std::vector<std::string> got;
    for (const auto& h : hints) got.push_back(std::to_string(h.position.line) + " " + h.label);
    // Definitions, the label and END produce no bytes and get no hint. The second byte of the
    // jump, 02, is the address of the loop, where the hint for OUT stands.
    const std::vector<std::string> want = {"2 @0: D0 05", "4 @2: CE 00", "5 @4: B4", "6 @5: C3 02", "7 @7: AA"};
    EXPECT_EQ(got, want);
    // Placed after the instruction, before its comment.
    EXPECT_EQ(hints[1].position.column, static_cast<int>(std::string("\tout $DISPLAY").size()));
    // The hint's place is behind "dec r0", past column 3, yet it is given: the lines of the range
    // decide, not its columns.
    EXPECT_EQ(lang::inlayHints(doc, {{5, 0}, {5, 3}}).size(), 1u);
}

}  // namespace

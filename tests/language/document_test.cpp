// The document's text under edits, and the columns editors count in.
#include <gtest/gtest.h>

#include "zorvi/language.h"

namespace {

using zorvi::language::Document;
using zorvi::language::Encoding;

TEST(Document, IncrementalEditsAcrossLines) {
    Document doc(" mov 5,r0\n stop\n end\n", 1);
    doc.edit({{0, 5}, {0, 6}}, "7");                 // within a line
    doc.edit({{1, 1}, {2, 4}}, "nop\n stop");        // across a line end
    doc.edit({{3, 0}, {3, 0}}, " end\n");            // at the very end
    EXPECT_EQ(doc.text(), " mov 7,r0\n nop\n stop\n end\n");
    // Positions past a line's end or the text's are clamped, never out of bounds.
    doc.edit({{1, 99}, {99, 0}}, "\n");
    EXPECT_EQ(doc.text(), " mov 7,r0\n nop\n");
    EXPECT_EQ(doc.lineCount(), 3);
}

TEST(Document, LinesWithoutTheirEnds) {
    const Document doc("a\r\nb\n\nc");
    EXPECT_EQ(doc.line(0), "a");
    EXPECT_EQ(doc.line(1), "b");
    EXPECT_EQ(doc.line(2), "");
    EXPECT_EQ(doc.line(3), "c");
    EXPECT_EQ(doc.line(4), "");
}

TEST(Document, ColumnsInUtf16AndUtf8) {
    // "a", "é" (2 bytes, 1 unit), "😀" (4 bytes, 2 units), "b".
    const Document doc("a\xc3\xa9\xf0\x9f\x98\x80" "b\n");
    struct Case {
        int units;
        Encoding encoding;
        int byte;
    };
    const Case cases[] = {
        {0, Encoding::kUtf16, 0}, {1, Encoding::kUtf16, 1}, {2, Encoding::kUtf16, 3},
        {4, Encoding::kUtf16, 7}, {5, Encoding::kUtf16, 8}, {50, Encoding::kUtf16, 8},
        // Inside the surrogate pair: before the character, never inside its bytes.
        {3, Encoding::kUtf16, 3},
        {3, Encoding::kUtf8, 3}, {7, Encoding::kUtf8, 7},
        // Inside a UTF-8 sequence: before it.
        {2, Encoding::kUtf8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(doc.byteColumn(0, c.units, c.encoding), c.byte);
    }
    EXPECT_EQ(doc.unitColumn(0, 7, Encoding::kUtf16), 4);
    EXPECT_EQ(doc.unitColumn(0, 7, Encoding::kUtf8), 7);
    EXPECT_EQ(doc.unitColumn(0, 100, Encoding::kUtf16), 5);
    // Inside a sequence, a byte column stands before it.
    EXPECT_EQ(doc.unitColumn(0, 2, Encoding::kUtf16), 1);
    // Walking back and forth along the line gives the same columns each time.
    for (int units : {5, 1, 4, 2, 0, 5})
        EXPECT_EQ(doc.unitColumn(0, doc.byteColumn(0, units, Encoding::kUtf16), Encoding::kUtf16), units);
    // A byte that starts no valid sequence counts as one unit.
    const Document broken("\xff\xc3x\n");
    EXPECT_EQ(broken.unitColumn(0, 3, Encoding::kUtf16), 3);
    EXPECT_EQ(broken.byteColumn(0, 2, Encoding::kUtf16), 2);
}

TEST(Document, ReadingFollowsTheText) {
    Document doc(" stop\n", 1);
    EXPECT_EQ(doc.analysis().status, 0);
    doc.edit({{0, 1}, {0, 5}}, "stp");
    EXPECT_NE(doc.analysis().status, 0);
    doc.setText(" stop\n", 3);
    EXPECT_EQ(doc.analysis().status, 0);
    EXPECT_EQ(doc.version(), 3);
}

TEST(Document, ACopyIsReadOnItsOwn) {
    Document doc("\tstp\n\tstop\n", 4);
    EXPECT_NE(doc.analysis().status, 0);
    Document copy(doc);
    EXPECT_EQ(copy.text(), doc.text());
    EXPECT_EQ(copy.version(), 4);
    EXPECT_EQ(copy.lineCount(), 3);
    copy.edit({{0, 1}, {0, 4}}, "stop");
    EXPECT_EQ(copy.analysis().status, 0);
    // The original keeps its text and its reading.
    EXPECT_EQ(doc.line(0), "\tstp");
    EXPECT_NE(doc.analysis().status, 0);
    Document assigned;
    assigned = doc;
    EXPECT_EQ(assigned.line(1), "\tstop");
    EXPECT_EQ(zorvi::language::diagnostics(assigned).size(), zorvi::language::diagnostics(doc).size());
}

TEST(Document, ASourceOverTheLimitIsNotRead) {
    std::string text;
    while (text.size() <= zorvi::language::kMaxSourceBytes) text += "\tmovv r9\n";
    Document doc(text, 1);
    ASSERT_EQ(zorvi::language::diagnostics(doc).size(), 1u);
    EXPECT_NE(zorvi::language::diagnostics(doc)[0].message.find("up to 1048576 bytes"), std::string::npos);
    EXPECT_TRUE(zorvi::language::semanticTokens(doc).empty());
    // Cut back under the limit, it is read again.
    doc.setText(text.substr(0, 18), 2);
    EXPECT_EQ(zorvi::language::diagnostics(doc).size(), 2u);
}

}  // namespace

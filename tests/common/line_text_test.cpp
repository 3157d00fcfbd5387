// The four line routines on 100-byte buffers, and the lookup of one line
// of a whole text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "line_text.h"

using namespace zorvi;

namespace {

// A line buffer filled with a marker behind the text, so that a routine that
// goes on past the terminator it should stop at shows up.
struct Line {
    char buf[kLineSize];
    explicit Line(const std::string& text, char marker = '@') {
        std::memset(buf, marker, sizeof buf);
        std::memcpy(buf, text.c_str(), text.size() + 1);
    }
    std::string str() const { return buf; }
};

struct ChangeCase {
    std::string text, search, replacement;
    int result;
    std::string after;
};

TEST(ChangeSrt, ReplacesTheFirstOccurrenceOnly) {
    const ChangeCase cases[] = {
        {"MOV R0 ,R1", " ,", ",", 1, "MOV R0,R1"},
        {"MOV R0,R1", " ,", ",", 0, "MOV R0,R1"},
        {"A,B", "", "X", 0, "A,B"},
        {"", "", "", 0, ""},
        {"$A $A", "$A", "N", 1, "N $A"},
        {"N $A", "$A", "N", 1, "N N"},
        {"MOV $LIM,R0", "$LIM", "N", 1, "MOV N,R0"},
        {"ABCDEF", "CD", "", 1, "ABEF"},
        {"ABC", "ABC", "", 1, ""},
        {"XAB", "AB", "ABAB", 1, "XABAB"},  // the replacement is not searched again
        {"ABC", "ABCD", "Z", 0, "ABC"},
        {"abc", "B", "Z", 0, "abc"},
    };
    for (const ChangeCase& c : cases) {
        Line line(c.text);
        EXPECT_EQ(changeSrt(line.buf, c.search.c_str(), c.replacement.c_str()), c.result) << c.text;
        EXPECT_EQ(line.str(), c.after) << c.text;
    }
}

TEST(ChangeSrt, CutsAnOverlongResultToNinetyNineCharacters) {
    // Growth at the start: the tail of the line is what falls off.
    const std::string text = "X" + std::string(97, 'a');
    Line line(text);
    EXPECT_EQ(changeSrt(line.buf, "X", "YYYYY"), 1);
    EXPECT_EQ(line.str(), "YYYYY" + std::string(94, 'a'));

    // A replacement that alone overflows the buffer.
    Line full(std::string(60, 'b') + "X" + "tail");
    EXPECT_EQ(changeSrt(full.buf, "X", std::string(80, 'R').c_str()), 1);
    EXPECT_EQ(full.str(), std::string(60, 'b') + std::string(39, 'R'));

    // Exactly 99 characters stay whole.
    Line exact(std::string(98, 'c') + "X");
    EXPECT_EQ(changeSrt(exact.buf, "X", "Z"), 1);
    EXPECT_EQ(exact.str(), std::string(98, 'c') + "Z");
}

struct RoutineCase {
    std::string before, after;
};

TEST(Mayusculas, FoldsLettersAndTurnsControlAndHighBytesIntoSpaces) {
    const RoutineCase cases[] = {
        {"", ""},
        {"mov r0,r1", "MOV R0,R1"},
        {"a\tb", "A B"},
        {"x\r", "X "},
        {"\x01\x1f", "  "},
        {std::string("\xc8") + "z", " Z"},
        {"\xc3\xa1", "  "},
        {"[{09,;:}]~\x7f", "[{09,;:}]~\x7f"},
        {"`@AZ", "`@AZ"},
    };
    for (const RoutineCase& c : cases) {
        // A small letter behind the terminator must stay small.
        Line line(c.before, 'q');
        EXPECT_EQ(Mayusculas(line.buf), 0);
        EXPECT_EQ(line.str(), c.after) << c.before;
        EXPECT_EQ(line.buf[c.before.size() + 1], 'q') << c.before;
    }
}

TEST(QuitarSpace, SqueezesEveryRunOfSpaces) {
    const RoutineCase cases[] = {
        {"", ""},
        {"     ", " "},
        {"   MOV", " MOV"},
        {"MOV   R0 ,  R1   ", "MOV R0 , R1 "},
        {"A B", "A B"},
        {"A\t\tB", "A\t\tB"},  // tabs are not spaces here
        {std::string(99, ' '), " "},
    };
    for (const RoutineCase& c : cases) {
        Line line(c.before);
        EXPECT_EQ(quitarSPACE(line.buf), 0);
        EXPECT_EQ(line.str(), c.after) << '"' << c.before << '"';
    }
}

TEST(QuitarFinLinea, RemovesExactlyOneTrailingSpace) {
    const RoutineCase cases[] = {
        {"", ""},
        {" ", ""},
        {"INC R0 ", "INC R0"},
        {"INC R0  ", "INC R0 "},
        {" INC R0", " INC R0"},
        {std::string(98, 'x') + " ", std::string(98, 'x')},
    };
    for (const RoutineCase& c : cases) {
        Line line(c.before);
        EXPECT_EQ(quitarFinLinea(line.buf), 0);
        EXPECT_EQ(line.str(), c.after) << '"' << c.before << '"';
    }
}

TEST(SourceLine, TakesOneLineWithoutItsLineEnd) {
    struct Case {
        std::string text;
        int line;
        std::string expected;
    };
    const Case cases[] = {
        {"a\nbb\nccc\n", 1, "a"},
        {"a\nbb\nccc\n", 3, "ccc"},
        {"a\nbb\nccc\n", 4, ""},
        {"a\r\nbb\r\n", 2, "bb"},
        {"a\nlast", 2, "last"},
        {"a\n\nc", 2, ""},
        {"a\nb", 0, ""},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sourceLine(c.text, c.line), c.expected) << '"' << c.text << "\" line " << c.line;
        EXPECT_EQ(LineIndex(c.text).line(c.text, c.line), c.expected) << '"' << c.text << "\" line " << c.line;
    }
}

// The origin map moves with the characters: after each edit, every
// character still names the position it was read at. The text is read with
// its own positions ("a" at 0, "b" at 1, ...), so the map can be shown as the
// letters it points back to.
TEST(OriginMap, FollowsEveryEdit) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
        std::string origins;  // before[origin[k]] for each character k of after
        void (*edit)(char*, std::uint8_t*);
    };
    const Case cases[] = {
        {"runs of spaces", "ab   cd  e", "ab cd e", "ab cd e",
         [](char* t, std::uint8_t* o) { quitarSPACE(t, o); }},
        {"space before a comma: the comma keeps its own", "ab ,c", "ab,c", "ab,c",
         [](char* t, std::uint8_t* o) { changeSrt(t, " ,", ",", o); }},
        {"space after a comma", "ab, c", "ab,c", "ab,c",
         [](char* t, std::uint8_t* o) { changeSrt(t, ", ", ",", o); }},
        {"a name to N: N stands where the name began", "x $vv,r", "x N,r", "x $,r",
         [](char* t, std::uint8_t* o) { changeSrt(t, "$vv", "N", o); }},
        {"the trailing space", "ab ", "ab", "ab", [](char* t, std::uint8_t* o) { quitarFinLinea(t, o); }},
    };
    for (const Case& c : cases) {
        Line line(c.before);
        std::uint8_t origin[kLineSize];
        for (std::size_t k = 0; k < kLineSize; ++k) origin[k] = static_cast<std::uint8_t>(k);
        c.edit(line.buf, origin);
        ASSERT_EQ(line.str(), c.after) << c.what;
        std::string back;
        for (std::size_t k = 0; k < c.after.size(); ++k) back += c.before[origin[k]];
        EXPECT_EQ(back, c.origins) << c.what;
    }
}

}  // namespace

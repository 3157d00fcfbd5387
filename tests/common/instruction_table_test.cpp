// The instruction table as data and its two lookups by text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "instruction_table.h"

using namespace zorvi;

namespace {

struct Lookup {
    const char* text;
    int code1;  // buscarCode1
    int code2;  // buscarCode2
};

TEST(InstructionTable, LookupsByExactText) {
    const Lookup cases[] = {
        {"END", 999, 999},
        {"#", -1, -1},
        {"", -1, -1},
        {"MOV R0,R0", 0, -1},
        {"MOV N,R0", -1, 208},
        {"MOV R1,R0", 4, -1},
        {"CMP N", -1, 207},
        {"CMP R3,R3", 63, -1},
        {"AND R1,R0", 156, -1},
        {"AND N", -1, 202},
        {"MOV (R1+),(R2+)", 150, -1},
        {"DEC R3", 183, -1},
        {"CALL N", -1, 192},
        {"WAIT N", -1, 220},
        {"MOV R3,(N)", -1, 219},
        // Only normalised text matches.
        {"mov r0,r0", -1, -1},
        {"MOV R0, R0", -1, -1},
        {"MOV R0,R0 ", -1, -1},
        {" MOV R0,R0", -1, -1},
        {"JMP N ", -1, -1},
        {"1000", -1, -1},
        {"STOP", 170, -1},
    };
    for (const Lookup& c : cases) {
        EXPECT_EQ(buscarCode1(c.text), c.code1) << '"' << c.text << '"';
        EXPECT_EQ(buscarCode2(c.text), c.code2) << '"' << c.text << '"';
    }
}

// Each list ends with the END pair and then the "#" pair; the count of pairs
// follows from where they stand.
TEST(InstructionTable, ListsCloseWithTheFixedPairs) {
    struct List {
        const char* const* texts;
        int size;
        int instructions;
    } lists[] = {{codigoN, kCodigoNSize, 139}, {codigoN2, kCodigoN2Size, 29}};
    for (const List& l : lists) {
        ASSERT_EQ(l.size, 2 * (l.instructions + 2));
        EXPECT_STREQ(l.texts[l.size - 4], "999");
        EXPECT_STREQ(l.texts[l.size - 3], "END");
        EXPECT_STREQ(l.texts[l.size - 2], "1000");
        EXPECT_STREQ(l.texts[l.size - 1], "#");
        for (int i = 0; i < l.size - 4; i += 2) {
            EXPECT_STRNE(l.texts[i + 1], "#") << i;
            EXPECT_STRNE(l.texts[i + 1], "END") << i;
        }
    }
}

// Every code text is a plain decimal number, codes rise in list order and
// stand on the right side of the 192 split, no template repeats, and only a
// two-byte template holds the operand N, exactly once.
TEST(InstructionTable, CodesAndTemplatesAreWellFormed) {
    std::set<std::string> templates;
    std::set<int> codes;
    struct List {
        const char* const* texts;
        int size;
        int low, high;
        int ns;
    } lists[] = {{codigoN, kCodigoNSize, 0, 191, 0}, {codigoN2, kCodigoN2Size, 192, 255, 1}};
    for (const List& l : lists) {
        int previous = -1;
        for (int i = 0; i < l.size - 4; i += 2) {
            const std::string codeText = l.texts[i];
            const int code = std::atoi(l.texts[i]);
            EXPECT_EQ(std::to_string(code), codeText) << "no leading zeros, only digits";
            EXPECT_GT(code, previous) << codeText;
            previous = code;
            EXPECT_GE(code, l.low) << codeText;
            EXPECT_LE(code, l.high) << codeText;
            EXPECT_TRUE(codes.insert(code).second) << codeText;
            const std::string t = l.texts[i + 1];
            EXPECT_TRUE(templates.insert(t).second) << t;
            EXPECT_LE(t.size(), 15u) << t;
            // N as the operand, not the letter inside INV or ENABLE.
            int n = 0;
            for (std::size_t k = 0; k < t.size(); ++k) {
                EXPECT_FALSE(t[k] >= 'a' && t[k] <= 'z') << t;
                const bool alone = t[k] == 'N' && k > 0 && std::strchr(" (,", t[k - 1]) != nullptr &&
                                   (k + 1 == t.size() || t[k + 1] == ')' || t[k + 1] == ',');
                n += alone;
            }
            EXPECT_EQ(n, l.ns) << t;
        }
    }
    std::set<int> gaps;
    const int ranges[][2] = {{80, 95},   {112, 127}, {144, 147}, {151, 155}, {159, 159},
                             {171, 173}, {184, 191}, {221, 255}};
    for (const auto& r : ranges)
        for (int c = r[0]; c <= r[1]; ++c) gaps.insert(c);
    for (int c = 0; c < 256; ++c) EXPECT_NE(codes.count(c), gaps.count(c)) << c;
    EXPECT_EQ(codes.size(), 168u);
}

// The families of sixteen and of four follow base + 4a + b and base + r; the
// table, written out as data, must agree with the rule at every member.
TEST(InstructionTable, FamiliesFollowTheirRegisterRule) {
    struct Sixteen {
        int base;
        const char* pattern;  // %d for a, then %d for b
    } sixteens[] = {{0, "MOV R%d,R%d"},  {16, "MOV (R%d),R%d"}, {32, "MOV R%d,(R%d)"},
                    {48, "CMP R%d,R%d"}, {64, "ADD R%d,R%d"},   {96, "SUB R%d,R%d"}};
    for (const Sixteen& f : sixteens) {
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 4; ++b) {
                char t[32];
                std::snprintf(t, sizeof t, f.pattern, a, b);
                EXPECT_EQ(buscarCode1(t), f.base + 4 * a + b) << t;
            }
        }
    }
    struct Four {
        int base;
        const char* pattern;
        bool twoByte;
    } fours[] = {{128, "PUSH R%d", false}, {132, "POP R%d", false},    {136, "INV R%d", false},
                 {140, "CLEAR R%d", false}, {176, "INC R%d", false},   {180, "DEC R%d", false},
                 {208, "MOV N,R%d", true},  {212, "MOV (N),R%d", true}, {216, "MOV R%d,(N)", true}};
    for (const Four& f : fours) {
        for (int r = 0; r < 4; ++r) {
            char t[32];
            std::snprintf(t, sizeof t, f.pattern, r);
            EXPECT_EQ(f.twoByte ? buscarCode2(t) : buscarCode1(t), f.base + r) << t;
        }
    }
}

TEST(InstructionTable, TemplateForCodeReadsTheListsBackwards) {
    EXPECT_STREQ(templateForCode(codigoN, kCodigoNSize, 0), "MOV R0,R0");
    EXPECT_STREQ(templateForCode(codigoN, kCodigoNSize, 183), "DEC R3");
    EXPECT_STREQ(templateForCode(codigoN2, kCodigoN2Size, 220), "WAIT N");
    EXPECT_STREQ(templateForCode(codigoN2, kCodigoN2Size, 192), "CALL N");
    EXPECT_EQ(templateForCode(codigoN, kCodigoNSize, 80), nullptr);
    EXPECT_EQ(templateForCode(codigoN2, kCodigoN2Size, 221), nullptr);
    EXPECT_EQ(templateForCode(codigoN, kCodigoNSize, 208), nullptr);
    EXPECT_EQ(templateForCode(codigoN2, kCodigoN2Size, 0), nullptr);
    // "1000" closes the list and is never a match.
    EXPECT_EQ(templateForCode(codigoN, kCodigoNSize, 1000), nullptr);
    // Every listed template leads back to its own code.
    for (int i = 0; i < kCodigoNSize - 4; i += 2)
        EXPECT_EQ(buscarCode1(templateForCode(codigoN, kCodigoNSize, std::atoi(codigoN[i]))), std::atoi(codigoN[i]));
    for (int i = 0; i < kCodigoN2Size - 4; i += 2)
        EXPECT_EQ(buscarCode2(templateForCode(codigoN2, kCodigoN2Size, std::atoi(codigoN2[i]))),
                  std::atoi(codigoN2[i]));
}

}  // namespace

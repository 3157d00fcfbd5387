// The instruction set as data and its two lookups by text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "instruction_set.h"

using namespace zorvi;

namespace {

struct Lookup {
    const char* text;
    int code1;  // buscarCode1
    int code2;  // buscarCode2
};

TEST(InstructionSet, LookupsByExactText) {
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

// Rows rise in code order and stand on the right side of the 192 split, no
// template repeats, only a two-byte template holds the operand N (exactly
// once, as the trace text holds its '%'), and the codes without a row are
// exactly the gaps of the code space.
TEST(InstructionSet, RowsAreWellFormed) {
    std::set<std::string> templates;
    std::set<int> codes;
    int previous = -1, oneByte = 0, twoByte = 0;
    for (const InstructionRow& row : kInstructionRows) {
        const int code = row.code;
        SCOPED_TRACE(code);
        EXPECT_GT(code, previous);
        previous = code;
        EXPECT_TRUE(codes.insert(code).second);
        const bool two = code >= 192;
        (two ? twoByte : oneByte) += 1;
        EXPECT_LE(code, two ? 220 : 183);
        const std::string t = row.sourceTemplate;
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
        EXPECT_EQ(n, two ? 1 : 0) << t;
        const std::string trace = row.traceText;
        EXPECT_EQ(std::count(trace.begin(), trace.end(), '%'), two ? 1 : 0) << trace;
        EXPECT_EQ(row.operand == OperandKind::kNone, !two);
        EXPECT_EQ(trace.empty(), code == kCodeStop);
    }
    EXPECT_EQ(oneByte, 139);
    EXPECT_EQ(twoByte, 29);
    std::set<int> gaps;
    const int ranges[][2] = {{80, 95},   {112, 127}, {144, 147}, {151, 155}, {159, 159},
                             {171, 173}, {184, 191}, {221, 255}};
    for (const auto& r : ranges)
        for (int c = r[0]; c <= r[1]; ++c) gaps.insert(c);
    for (int c = 0; c < 256; ++c) EXPECT_NE(codes.count(c), gaps.count(c)) << c;
}

// The table by code byte agrees with the rows: size by the 192 split for
// every code, and the operand marked as a code address on CALL and the
// jumps alone.
TEST(InstructionSet, CodeTableFollowsTheRows) {
    std::set<int> jumps;
    for (int c = 0; c < 256; ++c) {
        const CodeInfo& info = codeInfo(static_cast<std::uint8_t>(c));
        SCOPED_TRACE(c);
        EXPECT_EQ(info.size, c < 192 ? 1 : 2);
        EXPECT_EQ(info.isInstruction, info.sourceTemplate != nullptr);
        if (info.isInstruction) {
            EXPECT_EQ(buscarCode1(info.sourceTemplate) == c || buscarCode2(info.sourceTemplate) == c, true);
        }
        if (info.operandIsCodeAddress) jumps.insert(c);
    }
    EXPECT_EQ(jumps, (std::set<int>{192, 193, 194, 195, 196, 197, 198, 199}));
    EXPECT_STREQ(codeInfo(kCodeCall).sourceTemplate, "CALL N");
    EXPECT_STREQ(codeInfo(kCodeRet).sourceTemplate, "RET");
    EXPECT_STREQ(codeInfo(kCodeStop).sourceTemplate, "STOP");
    EXPECT_STREQ(codeInfo(150).traceText, "MOV(R1+),(R2+)  R0++");
    EXPECT_EQ(codeInfo(205).operand, OperandKind::kPort);
    EXPECT_EQ(codeInfo(214).operand, OperandKind::kMemoryAddress);
    EXPECT_EQ(codeInfo(220).operand, OperandKind::kMilliseconds);
}

// The families of sixteen and of four follow base + 4a + b and base + r; the
// table, written out as data, must agree with the rule at every member.
TEST(InstructionSet, FamiliesFollowTheirRegisterRule) {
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

}  // namespace

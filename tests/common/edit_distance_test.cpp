// The distance behind every "did you mean": insertions, deletions,
// substitutions and swaps of two neighbours, on the first 32 characters.
#include <gtest/gtest.h>

#include <string>

#include "edit_distance.h"

namespace {

// Rows of word pairs with the expected distance, run in both argument orders so that an asymmetric
// result shows up too.
struct DistanceCase {
    const char* a;
    const char* b;
    int distance;
};

TEST(EditDistance, CountsEachKindOfEdit) {
    // A swap of neighbours costs 1, so ABCD to BADC is two swaps; RET to TRE is also 2, since T
    // passes two letters: one deletion, one insertion.
    const DistanceCase cases[] = {
        {"", "", 0},          {"MOV", "MOV", 0},       {"", "STOP", 4},        {"CALL", "", 4},
        {"JMP", "JMPP", 1},   {"HALT", "HAL", 1},      {"MOV", "MUV", 1},      {"MVO", "MOV", 1},
        {"OMV", "MOV", 1},    {"STPO", "STOP", 1},     {"TSOP", "STOP", 1},    {"ABCD", "BADC", 2},
        {"CLEAR", "CLAER", 1}, {"INC", "DEC", 2},      {"RET", "TRE", 2},      {"WAIT", "XYZW", 4},
    };
    for (const DistanceCase& c : cases) {
        EXPECT_EQ(zorvi::editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(zorvi::editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(EditDistance, ComparesTheFirst32Characters) {
    const std::string word(32, 'A');
    // Both sides are cut to the same 32 letters, so the differing tails cost nothing.
    EXPECT_EQ(zorvi::editDistance(word + "XYZ", word + "Q"), 0);
    EXPECT_EQ(zorvi::editDistance(std::string(40, 'A'), std::string(40, 'B')), 32);
    // The cut leaves B and 31 A's, one substitution away from word.
    EXPECT_EQ(zorvi::editDistance("B" + word, word), 1);
}

}  // namespace

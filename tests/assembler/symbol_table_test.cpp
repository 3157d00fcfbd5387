// Lookup and display of the symbol table, and the decimal reading that
// fills it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console.h"
#include "number_text.h"
#include "symbol_table.h"

using namespace zorvi::assembler;

namespace {

// Fills the symbol table through escribirDefinicion and checks how getValor finds names in it and
// how printVariables lays it out; leerDecimal is checked apart, on plain text. escribirDefinicion
// writes at the index nvariables and leaves the count alone, so a caller must raise the count
// before the entry can be found or the next one gets its own place.
void define(AssemblerState& st, const char* name, std::int32_t value) {
    ASSERT_TRUE(escribirDefinicion(st, name, value));
    ++st.nvariables;
}

// The near misses differ from "#LOOP" by one character more, one less, the missing mark or the
// case, and none may match. A name that is not found gives -1.
TEST(GetValor, ComparesWholeNamesBelowTheCountOnly) {
    CapturedRun run;
    AssemblerState& st = run.st;
    EXPECT_EQ(getValor(st, "#LOOP"), -1);
    define(st, "#LOOPX", 1);
    define(st, "#LOO", 2);
    define(st, "LOOP", 3);
    define(st, "#loop", 4);
    EXPECT_EQ(getValor(st, "#LOOP"), -1);
    define(st, "#LOOP", 5);
    define(st, "#LOOP", 6);
    EXPECT_EQ(getValor(st, "#LOOP"), 5);  // the first definition wins
    EXPECT_EQ(getValor(st, "#LOO"), 2);
    // An entry past the count is never found, whatever it holds.
    ASSERT_TRUE(escribirDefinicion(st, "#PAST", 9));
    EXPECT_EQ(getValor(st, "#PAST"), -1);
}

// Equal names are accepted as separate entries. After 50 of them the table is full, and the 51st
// write returns false; entry 49 still holding 49 rather than 99 shows that nothing was
// overwritten.
TEST(EscribirDefinicion, NeverWritesPastTheLastEntry) {
    CapturedRun run;
    AssemblerState& st = run.st;
    for (int i = 0; i < kMaxVariables; ++i) define(st, "$V", i);
    EXPECT_FALSE(escribirDefinicion(st, "$W", 99));
    EXPECT_EQ(st.nvariables, kMaxVariables);
    EXPECT_EQ(st.variables[49].valor, 49);
}

struct DisplayCase {
    int count;
    const char* expected;
};

// Rows start at 0, 3, 6 and so on while the start is below the count, and a started row is printed
// in full. A count of 1 therefore shows three entries, and a count of 4 starts a second row whose
// unused places print as an empty name and 0.
TEST(PrintVariables, RowsOfThreeShowTheEntriesPastTheCount) {
    const DisplayCase cases[] = {
        {0, "\n==Variables==\n"},
        {1, "\n==Variables==\n00-$A=5\t\t01-#L=2\t\t02-$B=-1\n"},
        {3, "\n==Variables==\n00-$A=5\t\t01-#L=2\t\t02-$B=-1\n"},
        {4, "\n==Variables==\n00-$A=5\t\t01-#L=2\t\t02-$B=-1\n03-#Q=7\t\t04-=0\t\t05-=0\n"},
    };
    for (const DisplayCase& c : cases) {
        CapturedRun run;
        AssemblerState& st = run.st;
        const char* names[] = {"$A", "#L", "$B", "#Q"};
        const int values[] = {5, 2, -1, 7};
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(escribirDefinicion(st, names[i], values[i]));
            ++st.nvariables;
        }
        // The four entries are written first and the count is lowered afterwards, so the table
        // holds known entries past the count.
        st.nvariables = c.count;
        printVariables(st);
        EXPECT_EQ(run.console(), c.expected) << c.count;
    }
}

// The row that starts at 48 would need entry 50, one past the end of the table. It stops after 49
// and still closes with a line end.
TEST(PrintVariables, TheRowAtFortyEightEndsInsideTheTable) {
    for (int count : {49, 50}) {
        CapturedRun run;
        AssemblerState& st = run.st;
        for (int i = 0; i < kMaxVariables; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "$V%d", i);
            ASSERT_TRUE(escribirDefinicion(st, name, i * 10));
            ++st.nvariables;
        }
        st.nvariables = count;
        printVariables(st);
        const std::string text = run.console();
        const std::string tail = "45-$V45=450\t\t46-$V46=460\t\t47-$V47=470\n48-$V48=480\t\t49-$V49=490\t\t\n";
        // The size must be checked first: with a shorter text the unsigned subtraction below would
        // wrap and substr would throw.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << count;
    }
}

struct NumberCase {
    const char* text;
    std::int32_t value;
};

// Leading blanks and one sign are accepted, reading stops at the first character that is not a
// digit, and text without digits gives 0. Larger values keep their low 32 bits: 99999999999 less
// 23 times 4294967296 is 1215752191. The smallest value is written as -2147483647 - 1 because
// 2147483648 does not fit an int.
TEST(LeerDecimal, WrapsModuloTwoToThe32WithoutOverflow) {
    const NumberCase cases[] = {
        {"", 0},
        {"X", 0},
        {"-", 0},
        {"10", 10},
        {"007", 7},
        {"-5", -5},
        {"+7", 7},
        {"  12", 12},
        {"12AB", 12},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"-2147483648", -2147483647 - 1},
        {"3000000000", -1294967296},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-4294967297", -1},
        {"99999999999", 1215752191},
        {"123456789012345678901234567890", 1312754386},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(leerDecimal(c.text), c.value) << c.text;
    }
}

}  // namespace

// The preprocessor on memory: source lines into intermediate lines, the
// listing, the pieces of 99 characters and the map back to source lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "preprocessor.h"

using namespace zorvi::assembler;

namespace {

// Feeds the preprocessor source text held in memory and compares what it leaves in the state with
// the expected text. The single-line tests go through lineAfter, which puts the definitions first
// and cuts the last line out of the result. The whole-text tests call preprocess and then read
// pfasm, the console and sourceLineOf directly. Definitions stay in the state's table once read,
// so every case takes a new CapturedRun; a reused one would bring the variables of the case
// before.
struct LineCase {
    std::vector<std::string> before;  // earlier source lines (definitions)
    std::string source;
    std::string expected;             // its line in the intermediate text
};

// Runs the preprocessor over `source` on a fresh state.
void preprocess(CapturedRun& run, const std::string& source, int pp = 0) {
    run.st.pf = TextoEntrada{source};
    ASSERT_EQ(preprocesador(run.st, pp), 0);
}

// The intermediate line that `line` becomes after the lines `before`. A line
// of 99 characters comes without its line end, which would otherwise be read
// as a piece of its own.
std::string lineAfter(CapturedRun& run, const std::vector<std::string>& before, const std::string& line) {
    // With "$X 5" before and " JMP $X" as the line, the source is "$X 5\n JMP $X\n" and the
    // intermediate text "$X 5\n JMP N$005\n". Dropping the last line end and cutting after the one
    // before it leaves " JMP N$005".
    std::string source;
    for (const std::string& b : before) source += b + "\n";
    source += line + (line.size() < zorvi::kLineSize - 1 ? "\n" : "");
    preprocess(run, source);
    std::string text = run.st.pfasm;
    if (text.empty() || text.back() != '\n') {
        // ADD_FAILURE records the failure without returning, which a function that returns a
        // string needs. The whole text goes back, so the caller's comparison shows it.
        ADD_FAILURE() << "no line end after \"" << line << '"';
        return text;
    }
    // The final line end must go first, or rfind would find that one and return an empty line.
    text.pop_back();
    const std::size_t end = text.rfind('\n');
    return end == std::string::npos ? text : text.substr(end + 1);
}

// A number or variable operand becomes N, and its value goes to the end of the line after "$",
// padded to three characters: 5 gives $005, -5 gives $-05 and 1000 stays $1000. Values wrap to 32
// bits, so 3000000000 - 4294967296 gives -1294967296. Where a name is defined twice the first
// definition counts, and a variable is taken before a number, so " MOV 5,$X" keeps its 5. A label
// reference keeps its name and gains an N before the "#".
TEST(PreprocesarLinea, SourceLineToIntermediateLine) {
    const std::string a36(36, 'A');
    // The first character decides the kind of line. Lines that open with "/", "$" or "#" get no
    // operand rewrite, and neither does "MOV 5,R0" with no blank before it. The long cases come in
    // pairs on either side of a column limit: a number is still rewritten with its digit at column
    // 38 but not at 39, and a label mark is made at column 49 but not at 50.
    const LineCase cases[] = {
        // The worked example, line by line.
        {{}, "/ count down", "/ count down"},
        {{}, "$limit 10", "$LIMIT 10"},
        {{}, "#loop", "#LOOP"},
        {{}, "\tmov 5 , r0   / five", " MOV N,R0$005"},
        {{"$limit 10"}, "  MOV ($LIMIT),R1", " MOV (N),R1$010"},
        {{}, "  mov r1,(200)", " MOV R1,(N)$200"},
        {{}, "  jnz #loop", " JNZ N#LOOP"},
        {{}, "  inc r0", " INC R0"},
        {{}, "  end", " END"},
        // Comments and blank lines.
        {{}, "/ Keep\tThis\r", "/ Keep\tThis\r"},
        {{}, "   / note", ""},
        {{}, "", ""},
        {{}, "\t \t", ""},
        {{}, "  nop\r", " NOP"},
        {{}, "\tMOV\t(200)\t,\tR1", " MOV (N),R1$200"},
        {{}, "  mov \xc3\xa1 r0", " MOV R0"},
        // No operand rewrite outside instruction lines.
        {{}, "MOV 5,R0", "MOV 5,R0"},
        {{}, "#LOOP 5", "#LOOP 5"},
        {{"$X 5"}, "$Y $X 7", "$Y $X 7"},
        // Variable references.
        {{"$X 5"}, " MOV $X,R0", " MOV N,R0$005"},
        {{"$X 5"}, " MOV ($X),R1", " MOV (N),R1$005"},
        {{"$X 5"}, " JMP $X", " JMP N$005"},
        {{"$x 5"}, " mov $X,r0", " MOV N,R0$005"},
        {{"$X -5"}, " MOV $X,R0", " MOV N,R0$-05"},
        {{"$X +7"}, " MOV $X,R0", " MOV N,R0$007"},
        {{"$X 1000"}, " MOV $X,R0", " MOV N,R0$1000"},
        {{"$X"}, " MOV $X,R0", " MOV N,R0$000"},
        {{"$X 3000000000"}, " MOV $X,R0", " MOV N,R0$-1294967296"},
        {{"$X 1", "$X 2"}, " MOV $X,R0", " MOV N,R0$001"},
        {{"$A 1", "$AB 2"}, " MOV $AB,R0", " MOV NB,R0$001"},
        {{"$X 1"}, " MOV 5,$X", " MOV 5,N$001"},  // a variable wins over a number
        {{}, " MOV $X,R0", " MOV $X,R0"},
        {{"$ABCDEFGHIJKLMNOPQRS 5"}, " MOV $ABCDEFGHIJKLMNOPQRS,R0", " MOV $ABCDEFGHIJKLMNOPQRS,R0"},
        {{"$ABCDEFGHIJK 5"}, " MOV $ABCDEFGHIJK,R0", " MOV $ABCDEFGHIJK,R0"},  // 12 characters
        {{"$ABCDEFGHIJ 5"}, " MOV $ABCDEFGHIJ,R0", " MOV N,R0$005"},           // 11 characters
        // Numbers.
        {{}, " MOV R0,R1", " MOV R0,R1"},
        {{}, " INC R3", " INC R3"},
        {{}, " MOV -5,R0", " MOV -5,R0"},
        {{}, " MOV +5,R0", " MOV +5,R0"},
        {{}, " OUT 3", " OUT N$003"},
        {{}, " WAIT 255", " WAIT N$255"},
        {{}, " MOV 007,R0", " MOV N,R0$007"},
        {{}, " MOV 1,2", " MOV N,2$001"},
        {{}, " MOV 300,R0", " MOV N,R0$300"},
        {{}, " MOV 4294967297,R0", " MOV N,R0$001"},
        {{}, " " + a36 + " 5", " " + a36 + " N$005"},              // digit at 38, end at 39
        {{}, " " + a36 + "A 5", " " + a36 + "A 5"},                // digit at 39
        {{}, " " + a36 + " 56", " " + a36 + " 56"},                // runs on to 40
        // Label references.
        {{}, " JMP #LOOP", " JMP N#LOOP"},
        {{}, "  jnz  #loop", " JNZ N#LOOP"},
        {{}, " #LOOP", " #LOOP"},
        {{}, " A#X", " A#X"},    // "#" at 2
        {{}, " AB#X", " ABN#X"}, // "#" at 3
        {{}, " " + std::string(48, 'A') + "#X", " " + std::string(48, 'A') + "N#X"},  // at 49
        {{}, " " + std::string(49, 'A') + "#X", " " + std::string(49, 'A') + "#X"},   // at 50
        {{}, " MOV #T,R0", " MOV N#T,R0"},
        {{}, " JMP #A#B", " JMP N#AN#B"},
        {{}, " JMP #" + std::string(60, 'L'), " JMP N#" + std::string(60, 'L')},  // the whole line
    };
    for (const LineCase& c : cases) {
        CapturedRun run;
        EXPECT_EQ(lineAfter(run, c.before, c.source), c.expected) << '"' << c.source << '"';
    }
}

// A rewrite that would take the line past 99 characters is not made.
TEST(PreprocesarLinea, RewritesThatWouldOverflowLeaveTheLine) {
    const LineCase cases[] = {
        // Variable suffix: 96 characters after the rewrite plus "$005".
        {{"$X 5"}, " 7 " + std::string(88, 'A') + " $X,R0", " 7 " + std::string(88, 'A') + " $X,R0"},
        {{"$X 5"}, " 7 " + std::string(87, 'A') + " $X,R0", " 7 " + std::string(87, 'A') + " N,R0$005"},
        // Number rewrite.
        {{}, " 5 " + std::string(96, 'B'), " 5 " + std::string(96, 'B')},
        {{}, " 5 " + std::string(92, 'B'), " N " + std::string(92, 'B') + "$005"},
        // Label mark.
        {{}, " JMP #" + std::string(93, 'L'), " JMP #" + std::string(93, 'L')},
        {{}, " JMP #" + std::string(92, 'L'), " JMP N#" + std::string(92, 'L')},
    };
    for (const LineCase& c : cases) {
        CapturedRun run;
        const std::string out = lineAfter(run, c.before, c.source);
        EXPECT_EQ(out, c.expected) << c.source.size();
        EXPECT_LE(out.size(), 99u);
    }
}

TEST(PreprocesarLinea, CollectsDefinitionsInSourceOrder) {
    CapturedRun run;
    AssemblerState& st = run.st;
    // Four of the eight lines are stored. $C has no number and gets 0. The names of 12 and 21
    // characters are over the limit of 11, #L is a label, and " $D 6" starts with a blank, which
    // makes it an instruction line. Skipped lines leave no gap, so $E follows $C directly.
    preprocess(run, "$A 1\n$BB -2\n$C\n$ABCDEFGHIJK 4\n$ABCDEFGHIJKLMNOPQRST 5\n#L\n $D 6\n$E +9\n");
    ASSERT_EQ(st.nvariables, 4);
    const char* names[] = {"$A", "$BB", "$C", "$E"};
    const int values[] = {1, -2, 0, 9};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(st.variables[i].nombre, names[i]);
        EXPECT_EQ(st.variables[i].valor, values[i]);
    }
}

// The table holds 50 variables, here $V00 to $V49. $V50 finds no room, so a reference to it stays
// as written, just like one to an undefined name, and the run still returns 0.
TEST(PreprocesarLinea, AFiftyFirstDefinitionIsIgnored) {
    std::vector<std::string> definitions;
    for (int i = 0; i < 51; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "$V%02d %d", i, i);
        definitions.push_back(line);
    }
    CapturedRun run;
    EXPECT_EQ(lineAfter(run, definitions, " MOV $V50,R0"), " MOV $V50,R0");
    EXPECT_EQ(run.st.nvariables, 50);
    EXPECT_STREQ(run.st.variables[49].nombre, "$V49");
    // A second state shows that the refused definition has not disturbed the last one stored.
    CapturedRun again;
    EXPECT_EQ(lineAfter(again, definitions, " MOV $V49,R0"), " MOV N,R0$049");
}

TEST(Preprocesador, WorkedExampleWithListing) {
    CapturedRun run;
    const std::string source =
        "/ count down\n$limit 10\n#loop\n\tmov 5 , r0   / five\n  MOV ($LIMIT),R1\n  mov r1,(200)\n"
        "  jnz #loop\n  inc r0\n  end\n";
    preprocess(run, source, 1);
    EXPECT_EQ(run.st.pfasm,
              "/ count down\n$LIMIT 10\n#LOOP\n MOV N,R0$005\n MOV (N),R1$010\n MOV R1,(N)$200\n JNZ N#LOOP\n"
              " INC R0\n END\n");
    // Listed as normalised, before any rewrite.
    const std::string listed =
        "--- Preprocesador ---\n001 / count down\n002 $LIMIT 10\n003 #LOOP\n004  MOV 5,R0\n"
        "005  MOV ($LIMIT),R1\n006  MOV R1,(200)\n007  JNZ #LOOP\n008  INC R0\n009  END\n";
    EXPECT_EQ(run.console(), listed + "--- Fin preprocesador ---\n");
    // finPreprocesador is the offset in the output where the listing ends and the closing banner
    // begins.
    EXPECT_EQ(run.st.finPreprocesador, listed.size());
    EXPECT_EQ(run.st.linea, 9);
    EXPECT_EQ(run.st.sourceLineOf, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// One whole source with the intermediate text it must give. sourceLineOf has one entry for each
// intermediate line, holding the number, from 1, of the source line it came from; a source line
// cut into pieces repeats its number.
struct FileCase {
    const char* what;
    std::string source;
    std::string debug;
    std::vector<int> sourceLineOf;
};

template <std::size_t N>
std::string withNul(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// The line end counts towards the 99 characters. A line of 98 and its line end fit in one piece,
// while after 99 characters the line end is left over and becomes an empty line of its own. The
// 120 characters split into 99 and 21, and the second piece no longer starts with "/", so it is
// treated as an ordinary line and put in upper case.
TEST(Preprocesador, ReadsInPiecesOfNinetyNine) {
    const std::string x119(119, 'x');
    const FileCase cases[] = {
        {"empty source", "", "", {}},
        {"last line without line end", "  end", " END\n", {1}},
        {"last line with line end", "  end\n", " END\n", {1}},
        {"CR LF", "  nop\r\n  inc r0\r\n", " NOP\n INC R0\n", {1, 2}},
        {"a CR alone ends no line", "  nop\r  inc r0\n", " NOP INC R0\n", {1}},
        {"120 characters", "/" + x119 + "\n  nop\n", "/" + x119.substr(0, 98) + "\n" + std::string(21, 'X') + "\n NOP\n",
         {1, 1, 2}},
        {"99 characters and its line end", "/" + std::string(98, 'y') + "\n", "/" + std::string(98, 'y') + "\n\n", {1, 1}},
        {"98 characters and its line end", "/" + std::string(97, 'y') + "\n", "/" + std::string(97, 'y') + "\n", {1}},
        // A NUL byte ends the text of its line, but the piece goes on to the
        // line end, as fgets reads it.
        {"NUL bytes", withNul("  nop\0 x\n\0\n/a\0b\n  inc r0"), " NOP\n\n/a\n INC R0\n", {1, 2, 3, 4}},
    };
    for (const FileCase& c : cases) {
        CapturedRun run;
        preprocess(run, c.source);
        EXPECT_EQ(run.st.pfasm, c.debug) << c.what;
        EXPECT_EQ(run.st.sourceLineOf, c.sourceLineOf) << c.what;
        EXPECT_EQ(run.console(), "--- Preprocesador ---\n--- Fin preprocesador ---\n") << c.what;
    }
}

// The listing is switched on here, so the two banners alone show that an empty source yields no
// line, not even a blank one numbered 001.
TEST(Preprocesador, EmptySourceListsNothing) {
    CapturedRun run;
    preprocess(run, "", 1);
    EXPECT_EQ(run.console(), "--- Preprocesador ---\n--- Fin preprocesador ---\n");
}

}  // namespace

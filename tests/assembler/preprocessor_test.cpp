// The preprocessor: source lines into intermediate-file lines, the listing,
// and the reading and writing of whole files.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "preprocessor.h"
#include "run_program.h"

using namespace zorvi;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

struct LineCase {
    std::vector<std::string> before;  // earlier source lines (definitions)
    std::string source;
    std::string expected;             // its line in the intermediate file
};

std::string preprocess(AssemblerState& st, const std::string& line) {
    std::memset(st.lineaE, 0, sizeof st.lineaE);
    std::strncpy(st.lineaE, line.c_str(), sizeof st.lineaE - 1);
    ++st.linea;
    preprocesarLinea(st, 0);
    return st.lineaE;
}

TEST(PreprocesarLinea, SourceLineToIntermediateLine) {
    const std::string a36(36, 'A');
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
        for (const std::string& b : c.before) preprocess(run.st, b);
        EXPECT_EQ(preprocess(run.st, c.source), c.expected) << '"' << c.source << '"';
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
        for (const std::string& b : c.before) preprocess(run.st, b);
        const std::string out = preprocess(run.st, c.source);
        EXPECT_EQ(out, c.expected) << c.source.size();
        EXPECT_LE(out.size(), 99u);
    }
}

TEST(PreprocesarLinea, CollectsDefinitionsInSourceOrder) {
    CapturedRun run;
    AssemblerState& st = run.st;
    for (const char* line : {"$A 1", "$BB -2", "$C", "$ABCDEFGHIJK 4", "$ABCDEFGHIJKLMNOPQRST 5", "#L", " $D 6",
                             "$E +9"})
        preprocess(st, line);
    ASSERT_EQ(st.nvariables, 4);
    const char* names[] = {"$A", "$BB", "$C", "$E"};
    const int values[] = {1, -2, 0, 9};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(st.variables[i].nombre, names[i]);
        EXPECT_EQ(st.variables[i].valor, values[i]);
    }
}

TEST(PreprocesarLinea, AFiftyFirstDefinitionIsIgnored) {
    CapturedRun run;
    AssemblerState& st = run.st;
    for (int i = 0; i < 51; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "$V%02d %d", i, i);
        preprocess(st, line);
    }
    EXPECT_EQ(st.nvariables, 50);
    EXPECT_STREQ(st.variables[49].nombre, "$V49");
    EXPECT_EQ(preprocess(st, " MOV $V50,R0"), " MOV $V50,R0");
    EXPECT_EQ(preprocess(st, " MOV $V49,R0"), " MOV N,R0$049");
}

// Whole files through preprocesador, in a private directory.
struct FileRun {
    TempDir dir;
    CapturedRun run;
    std::string debugPath = dir.file("debug.asm");
    FileRun() { run.st.debugPath = debugPath.c_str(); }
    int preprocess(const std::string& source, int pp) {
        run.feed(source);
        return preprocesador(run.st, pp);
    }
};

TEST(Preprocesador, WorkedExampleWithListing) {
    FileRun f;
    const std::string source =
        "/ count down\n$limit 10\n#loop\n\tmov 5 , r0   / five\n  MOV ($LIMIT),R1\n  mov r1,(200)\n"
        "  jnz #loop\n  inc r0\n  end\n";
    ASSERT_EQ(f.preprocess(source, 1), 0);
    EXPECT_EQ(readFile(f.debugPath),
              "/ count down\n$LIMIT 10\n#LOOP\n MOV N,R0$005\n MOV (N),R1$010\n MOV R1,(N)$200\n JNZ N#LOOP\n"
              " INC R0\n END\n");
    // Listed as normalised, before any rewrite.
    EXPECT_EQ(f.run.console(),
              "--- Preprocesador ---\n001 / count down\n002 $LIMIT 10\n003 #LOOP\n004  MOV 5,R0\n"
              "005  MOV ($LIMIT),R1\n006  MOV R1,(200)\n007  JNZ #LOOP\n008  INC R0\n009  END\n"
              "--- Fin preprocesador ---\n");
    EXPECT_NE(f.run.st.pf, nullptr) << "the source stays open for the caller";
    EXPECT_EQ(f.run.st.linea, 9);
}

struct FileCase {
    const char* what;
    std::string source;
    std::string debug;
};

TEST(Preprocesador, ReadsInPiecesOfNinetyNine) {
    const std::string x119(119, 'x');
    const FileCase cases[] = {
        {"empty source", "", ""},
        {"last line without line end", "  end", " END\n"},
        {"last line with line end", "  end\n", " END\n"},
        {"CR LF", "  nop\r\n  inc r0\r\n", " NOP\n INC R0\n"},
        {"120 characters", "/" + x119 + "\n", "/" + x119.substr(0, 98) + "\n" + std::string(21, 'X') + "\n"},
        {"99 characters and its line end", "/" + std::string(98, 'y') + "\n", "/" + std::string(98, 'y') + "\n\n"},
        {"98 characters and its line end", "/" + std::string(97, 'y') + "\n", "/" + std::string(97, 'y') + "\n"},
    };
    for (const FileCase& c : cases) {
        FileRun f;
        ASSERT_EQ(f.preprocess(c.source, 0), 0) << c.what;
        EXPECT_EQ(readFile(f.debugPath), c.debug) << c.what;
        EXPECT_EQ(f.run.console(), "--- Preprocesador ---\n--- Fin preprocesador ---\n") << c.what;
    }
}

TEST(Preprocesador, EmptySourceListsNothing) {
    FileRun f;
    ASSERT_EQ(f.preprocess("", 1), 0);
    EXPECT_EQ(f.run.console(), "--- Preprocesador ---\n--- Fin preprocesador ---\n");
}

TEST(Preprocesador, IntermediateFileThatCannotBeCreated) {
    FileRun f;
    const std::string path = f.dir.file("missing/debug.asm");
    f.run.st.debugPath = path.c_str();
    EXPECT_EQ(f.preprocess("  nop\n", 1), -1);
    EXPECT_EQ(f.run.console(), "--- Preprocesador ---\nERROR creando fichero debug.asm \n");
    EXPECT_EQ(f.run.st.pf, nullptr) << "the source is closed";
}

TEST(Preprocesador, IntermediateFileThatCannotBeWritten) {
    FileRun f;
    f.run.st.debugPath = "/dev/full";
    EXPECT_EQ(f.preprocess("  nop\n", 1), -1);
    EXPECT_EQ(f.run.console(), "--- Preprocesador ---\n001  NOP\nERROR escribiendo fichero debug.asm\n");
    EXPECT_EQ(f.run.st.pf, nullptr);
}

// A source that delivers its first line and then fails to read.
ssize_t failingRead(void* cookie, char* buf, size_t size) {
    int& calls = *static_cast<int*>(cookie);
    if (calls++ > 0) {
        errno = EIO;
        return -1;
    }
    const char line[] = "  nop\n";
    const size_t n = sizeof line - 1 < size ? sizeof line - 1 : size;
    std::memcpy(buf, line, n);
    return static_cast<ssize_t>(n);
}

TEST(Preprocesador, SourceThatFailsHalfWayIsRefused) {
    FileRun f;
    static int calls;
    calls = 0;
    cookie_io_functions_t io = {failingRead, nullptr, nullptr, nullptr};
    f.run.st.pf = fopencookie(&calls, "r", io);
    ASSERT_NE(f.run.st.pf, nullptr);
    f.run.st.fileIn = "broken.asm";
    EXPECT_EQ(preprocesador(f.run.st, 0), -1);
    EXPECT_EQ(f.run.console(), "--- Preprocesador ---\nERROR abriendo fichero broken.asm\n");
    EXPECT_EQ(f.run.st.pf, nullptr);
}

}  // namespace

// The two passes over intermediate text, as the run makes them.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "parser.h"
#include "symbol_table.h"

using namespace zorvi::assembler;

namespace {

// The header carries the pass number given to parser: 0 is the first pass, 1 the second with a
// listing, 2 the second without one.
const std::string kHeader0 = "--- Paser 0 ===Ensamblador===\n";
const std::string kHeader1 = "--- Paser 1 ===Ensamblador===\n";
const std::string kHeader2 = "--- Paser 2 ===Ensamblador===\n";

// Holds what parser returned: 1 when it met END, 0 when the text ran out first, -1 when it failed.
// 99 is none of these.
struct Passes {
    int first = 99;
    int second = 99;  // 99: not run
};

// Pass 0 and then, when it did not fail, the second pass, over `debug`.
Passes assemble(CapturedRun& run, const std::string& debug, int second = 2) {
    Passes r;
    run.feed(debug);
    // Both passes share one state: the first fills the symbol table that the second looks labels
    // up in, so the count is cleared only here.
    run.st.nvariables = 0;
    r.first = parser(run.st, 0);
    if (r.first == -1) return r;
    // The first pass has read the text to its end or to END, so the second needs it from the start
    // again.
    rebobinar(run.st.pf);
    r.second = parser(run.st, second);
    return r;
}

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// The label stands before the code, so #INI is 0 and the jump's operand is 0; MOV fills 0 and 1,
// JMP 2 and 3, and $MAX takes no memory.
TEST(Parser, SixLineExampleWithListing) {
    CapturedRun run;
    const Passes r = assemble(run, "/ demo\n$MAX 10\n#INI\n MOV N,R0$010\n JMP N#INI\n END\n", 1);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.second, 1);
    EXPECT_EQ(run.console(), kHeader0 + kHeader1 +
                                 "  1 / demo\n"
                                 "  2 $MAX 10\n"
                                 "  3 #INI DIR=0 \n"
                                 "  4 \t\t ## 000 208 010\t\t MOV N,R0\t MOV N,R0$010\n"
                                 "  5 \t\t ## 002 193 000\t\t    JMP N\t JMP N#INI\n"
                                 "  6 ");
    EXPECT_EQ(run.codigo(0, 5), bytes({208, 10, 193, 0, 0}));
    ASSERT_EQ(run.st.nlistado, 2);
    EXPECT_EQ(run.st.listado[0].address, 0);
    EXPECT_EQ(run.st.listado[0].size, 2);
    EXPECT_EQ(run.st.listado[0].intermediateLine, 4);
    EXPECT_EQ(run.st.listado[1].address, 2);
    EXPECT_EQ(run.st.listado[1].intermediateLine, 5);
    EXPECT_EQ(run.st.lineaError, 0);
    const std::size_t mark = run.console().size();
    printVariables(run.st);
    // Entry 02 is not a third definition. The second pass writes each definition at the position
    // after the counted ones without counting it, and the last one, #INI, is left there.
    EXPECT_EQ(run.console(mark), "\n==Variables==\n00-$MAX=10\t\t01-#INI=0\t\t02-#INI=0\n");
}

TEST(Parser, ListingOfOneByteInstructionsCommentsAndBlankLines) {
    CapturedRun run;
    const Passes r = assemble(run, "/ note\n\n INC R0\n #X\n MOV (R1+),(R2+)\n", 1);
    EXPECT_EQ(r.second, 0);
    EXPECT_EQ(run.console().substr(0, kHeader0.size()), kHeader0);
    const std::string pass1 = run.console().substr(run.console().find(kHeader1));
    // The indented #X has an empty mnemonic, so it yields no code and its line is listed blank.
    // Without END the pass returns 0 and prints the variables heading.
    EXPECT_EQ(pass1, kHeader1 +
                         "  1 / note\n"
                         "  2 \n"
                         "  3 \t\t xx 000 176\t\t   INC R0\t INC R0\n"
                         "  4 \n"
                         "  5 \t\t xx 001 150\t\tMOV (R1+),(R2+)\t MOV (R1+),(R2+)\n"
                         "\n==Variables==\n");
    EXPECT_EQ(run.codigo(0, 3), bytes({176, 150, 0}));
}

struct ImageCase {
    const char* what;
    std::string debug;
    std::string image;  // first bytes of codigo afterwards
    int second;         // result of the second pass
};

// Operands are reduced to one byte: 300 - 256 = 44, and -5 becomes 251. In the forward case JMP
// fills 0 and 1 and INC R0 address 2, so #ON is 3.
TEST(Parser, WhatEachLineAssemblesTo) {
    const ImageCase cases[] = {
        {"a value above 255 keeps its low byte", " MOV N,R0$300\n END\n", bytes({208, 44}), 1},
        {"a negative value", " MOV N,R0$-05\n END\n", bytes({208, 251}), 1},
        {"a value modulo 2^32, low byte modulo 256", " MOV N,R0$99999999999\n END\n", bytes({208, 255}), 1},
        {"a value of 19 digits", " OUT N$1234567890123456789\n END\n", bytes({206, 21}), 1},
        {"a forward label", " JMP N#ON\n INC R0\n#ON\n STOP\n END\n", bytes({193, 3, 176, 170}), 1},
        {"a backward label", "#TOP\n INC R0\n JNZ N#TOP\n END\n", bytes({176, 195, 0}), 1},
        {"an empty mnemonic is passed over", " #X\n $5\n INC R0\n", bytes({176, 0}), 0},
        {"the rest of a label line is not assembled", "#L INC R0\n DEC R0\n", bytes({180, 0}), 0},
        {"nothing after END", " INC R0\n END\n INC R1\n", bytes({176, 0}), 1},
        {"a one-byte instruction with an operand part", " INC R0$005\n", bytes({176, 0}), 0},
        {"an empty value", " OUT N$\n", bytes({206, 0}), 0},
    };
    for (const ImageCase& c : cases) {
        CapturedRun run;
        const Passes r = assemble(run, c.debug);
        EXPECT_EQ(r.second, c.second) << c.what;
        // Only the first bytes are compared; in the cases about skipped text, the closing 0 shows
        // that nothing was assembled there.
        EXPECT_EQ(run.codigo(0, static_cast<int>(c.image.size())), c.image) << c.what;
    }
}

// The first pass can't know an address further down, so it writes 255 and goes on; the second pass
// puts in the real one or reports the label.
TEST(Parser, FirstPassWritesAForwardLabelAs255) {
    CapturedRun run;
    run.feed(" JMP N#ON\n#ON\n");
    EXPECT_EQ(parser(run.st, 0), 0);
    EXPECT_EQ(run.codigo(0, 2), bytes({193, 255}));
    EXPECT_EQ(run.st.nvariables, 1);
}

TEST(Parser, DefinitionsAreCountedInTheFirstPassOnly) {
    CapturedRun run;
    const Passes r = assemble(run, "$A 1\n#L\n INC R0\n$B\n#M\n");
    EXPECT_EQ(r.second, 0);
    ASSERT_EQ(run.st.nvariables, 4);
    // The fifth name lies past the count: the second pass writes there each time, so $A, #L and $B
    // are overwritten and #M stays. #M is 1 because INC R0 takes address 0.
    const char* names[] = {"$A", "#L", "$B", "#M", "#M"};
    const int values[] = {1, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(run.st.variables[i].nombre, names[i]) << i;
        EXPECT_EQ(run.st.variables[i].valor, values[i]) << i;
    }
}

struct ErrorCase {
    const char* what;
    std::string debug;
    // Pass 0 is checked through r.first and 2 through r.second; a case for pass 2 needs a text
    // that the first pass accepts.
    int pass;             // the pass that fails
    std::string printed;  // what that pass prints after its header
};

// The 20-character label operand begins with the 11-character label that is defined, yet it counts
// as undefined: a shared beginning is no match.
TEST(Parser, ErrorsEndThePass) {
    const std::string m20(20, 'M');
    const ErrorCase cases[] = {
        {"an unindented instruction loses its first letter", "MOV R0,R1\n", 0, "ERROR CODIGO "},
        {"an unknown mnemonic", " MOV N#T,R0\n", 0, "ERROR CODIGO "},
        {"a mnemonic of 20 characters", " " + m20 + "\n", 0, "ERROR CODIGO "},
        {"a mnemonic of 19 characters", " " + m20.substr(1) + "\n", 0, "ERROR CODIGO "},
        {"an undefined label", " INC R0\n JMP N#NOPE\n", 2, " ****ERROR  001  JMP N#NOPE\n"},
        {"a label operand of 20 characters", "#" + std::string(10, 'L') + "\n JMP N#" + std::string(19, 'L') + "\n", 2,
         " ****ERROR  001  JMP N#" + std::string(19, 'L') + "\n"},
        {"a two-byte template with no operand", " MOV N,R0$001\n JMP N\n", 0, "ERROR OPERANDO "},
        {"a value operand of 20 characters", " OUT N$" + std::string(20, '1') + "\n", 0, "ERROR OPERANDO "},
        {"a variable name of 12 characters", "$ABCDEFGHIJK 5\n", 0, "ERROR NOMBRE "},
        {"a label name of 12 characters", "#ABCDEFGHIJK\n", 0, "ERROR NOMBRE "},
        {"a name of 20 characters", "$" + std::string(19, 'N') + " 5\n", 0, "ERROR NOMBRE "},
    };
    for (const ErrorCase& c : cases) {
        CapturedRun run;
        const Passes r = assemble(run, c.debug);
        EXPECT_EQ(c.pass == 0 ? r.first : r.second, -1) << c.what;
        const std::string console = run.console();
        const std::string header = c.pass == 0 ? kHeader0 : kHeader2;
        const std::size_t at = console.find(header);
        ASSERT_NE(at, std::string::npos) << c.what;
        // substr runs to the end of the console, so the error text must be the last thing printed.
        EXPECT_EQ(console.substr(at), header + c.printed) << c.what;
    }
}

// Eleven characters, the sign included, is the longest name accepted; the error cases above fail
// at twelve.
TEST(Parser, NamesOfElevenCharactersAreDefined) {
    CapturedRun run;
    const Passes r = assemble(run, "$ABCDEFGHIJ 5\n#KLMNOPQRST\n JMP N#KLMNOPQRST\n END\n");
    EXPECT_EQ(r.second, 1);
    EXPECT_EQ(getValor(run.st, "$ABCDEFGHIJ"), 5);
    EXPECT_EQ(getValor(run.st, "#KLMNOPQRST"), 0);
}

TEST(Parser, PrintErrorShowsTheLineCountLessOne) {
    CapturedRun run;
    // The label is on the tenth line and shows as 009. The first pass isn't needed, as an empty
    // table leaves #NOPE undefined anyway.
    run.feed("\n\n\n\n\n\n\n\n\n JMP N#NOPE\n");
    EXPECT_EQ(parser(run.st, 2), -1);
    const std::size_t mark = run.console().size();
    printError(run.st);
    EXPECT_EQ(run.console(mark), " ****ERROR  009  JMP N#NOPE\n");
}

// One definition a line, each with its own number as name and value: $V07 has the value 7.
std::string definitions(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "$V%02d %d\n", i, i);
        text += line;
    }
    return text;
}

TEST(Parser, TheTableHoldsFiftyDefinitions) {
    CapturedRun run;
    const Passes r = assemble(run, definitions(50) + " INC R0\n");
    EXPECT_EQ(r.second, 0);
    EXPECT_EQ(run.st.nvariables, 50);
    // The second pass has no entry left for its uncounted write.
    EXPECT_STREQ(run.st.variables[49].nombre, "$V49");

    CapturedRun full;
    // Labels and variables share the table, so a label fails after fifty variables.
    const Passes f = assemble(full, definitions(50) + "#L51\n");
    EXPECT_EQ(f.first, -1);
    EXPECT_EQ(full.console(), kHeader0 + "ERROR TABLA ");

    // The name is checked before the room in the table.
    CapturedRun both;
    assemble(both, definitions(50) + "$ABCDEFGHIJK 1\n");
    EXPECT_EQ(both.console(), kHeader0 + "ERROR NOMBRE ");
}

std::string repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// 254 one-byte instructions and a two-byte one end exactly at address 255; after 255 of them the
// operand would fall on 256. The missing operand is reported before the lack of room.
TEST(Parser, NothingIsWrittenPastAddress255) {
    struct MemoryCase {
        const char* what;
        std::string debug;
        int result;
        std::string printed;
    } cases[] = {
        {"256 one-byte instructions fill memory", repeat(" INC R0\n", 256), 0, ""},
        {"a 257th byte", repeat(" INC R0\n", 257), -1, "ERROR MEMORIA "},
        {"a two-byte instruction ending at 255", repeat(" INC R0\n", 254) + " OUT N$7\n", 0, ""},
        {"a two-byte instruction at 255", repeat(" INC R0\n", 255) + " OUT N$7\n", -1, "ERROR MEMORIA "},
        {"a template without operand at 255", repeat(" INC R0\n", 255) + " JMP N\n", -1, "ERROR OPERANDO "},
    };
    for (const MemoryCase& c : cases) {
        CapturedRun run;
        run.feed(c.debug);
        EXPECT_EQ(parser(run.st, 0), c.result) << c.what;
        const std::string printed = run.console().substr(kHeader0.size());
        EXPECT_EQ(printed.substr(0, c.printed.size()), c.printed) << c.what;
        // A pass that succeeds prints the variables heading as well, so the exact text is compared
        // only for failures.
        if (c.result == -1) {
            EXPECT_EQ(printed, c.printed) << c.what;
        }
    }
}

// The image is not cleared between passes: after a failing second pass it
// holds that pass's bytes before the failing line and the first pass's after.
TEST(Parser, FailingSecondPassLeavesTheFirstPassBytesBehind) {
    CapturedRun run;
    const Passes r = assemble(run, " JMP N#FWD\n JMP N#NOPE\n INC R0\n#FWD\n");
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.second, -1);
    // #FWD is 5, as two jumps and INC R0 fill 0 to 4. The second pass turned the first 255 into 5
    // and stopped at #NOPE, whose 255 and the 176 behind it are from the first pass.
    EXPECT_EQ(run.codigo(0, 6), bytes({193, 5, 193, 255, 176, 0}));
}

TEST(Parser, ListingAndQuietSecondPassAgree) {
    const std::string debug = "$N 3\n#A\n MOV N,R1$003\n CALL N#S\n JMP N#A\n#S\n RET\n JMP N#GONE\n";
    CapturedRun listed, quiet;
    const Passes a = assemble(listed, debug, 1);
    const Passes b = assemble(quiet, debug, 2);
    EXPECT_EQ(a.second, -1);
    EXPECT_EQ(b.second, -1);
    EXPECT_EQ(listed.codigo(0, 256), quiet.codigo(0, 256));
    // #S is 6, behind three two-byte instructions; RET takes 6, and the last jump starts at 7 with
    // the 255 of the first pass still in place.
    EXPECT_EQ(listed.codigo(0, 9), bytes({209, 3, 192, 6, 193, 0, 168, 193, 255}));
    // The listing pass has already printed its line number 8 when the label fails, so the error
    // follows on the same line with its count of 007.
    EXPECT_EQ(listed.console().substr(listed.console().rfind("  8 ")), "  8  ****ERROR  007  JMP N#GONE\n");
}

TEST(Parser, FileWithoutEndOrEmpty) {
    CapturedRun run;
    const Passes r = assemble(run, "");
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.second, 0);
    EXPECT_EQ(run.console(), kHeader0 + "\n==Variables==\n" + kHeader2 + "\n==Variables==\n");
}

// Pieces of 99 characters: the line end of a line of 99 comes as an empty
// line of its own.
TEST(Parser, LinesAreReadInPiecesOfNinetyNine) {
    CapturedRun run;
    const std::string comment = "/" + std::string(98, 'c');
    const Passes r = assemble(run, comment + "\n INC R0\n", 1);
    EXPECT_EQ(r.second, 0);
    const std::string pass1 = run.console().substr(run.console().find(kHeader1));
    EXPECT_EQ(pass1.substr(0, kHeader1.size() + 4 + 99 + 4 + 1 + 4), kHeader1 + "  1 " + comment + "  2 \n  3 ");
}

// The pass counts pieces; the lines noted for the front ends are lines of
// the intermediate text, which a line of 99 characters does not shift.
TEST(Parser, InstructionsAndErrorsAreNotedByIntermediateLine) {
    const std::string comment = "/" + std::string(98, 'c');
    CapturedRun run;
    const Passes r = assemble(run, comment + "\n INC R0\n OUT N$7\n" + comment + "\n JMP N#NOPE\n");
    EXPECT_EQ(r.second, -1);
    ASSERT_EQ(run.st.nlistado, 2);
    EXPECT_EQ(run.st.listado[0].address, 0);
    EXPECT_EQ(run.st.listado[0].size, 1);
    EXPECT_EQ(run.st.listado[0].intermediateLine, 2);
    EXPECT_EQ(run.st.listado[1].address, 1);
    EXPECT_EQ(run.st.listado[1].size, 2);
    EXPECT_EQ(run.st.listado[1].intermediateLine, 3);
    EXPECT_EQ(run.st.lineaError, 5);
    EXPECT_EQ(run.st.linea, 7);  // what the error line shows, less one

    CapturedRun first;
    EXPECT_EQ(assemble(first, " INC R0\n\n JUMP N$5\n").first, -1);
    EXPECT_EQ(first.st.lineaError, 3);
}

}  // namespace

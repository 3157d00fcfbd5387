// Reading cases files: every key of the form teachers write, the defaults,
// and each fault with the line and column it is reported at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.h"

using namespace zorvi::corrector;

namespace {

using Bytes = std::vector<std::uint8_t>;

// For texts that must be accepted. A refusal marks the test as failed and prints the formatted
// error, but EXPECT_TRUE does not stop, so the caller still gets the exercise of the result. Texts
// that must be refused go straight to readCases. The name passed here shows up later: a file that
// gives the exercise no name takes "cases.toml" as its name.
Exercise read(const std::string& text) {
    const ReadCasesResult r = readCases(text, "cases.toml");
    EXPECT_TRUE(r.ok) << formatCasesError("cases.toml", r.error);
    return r.exercise;
}

// The text mixes spellings that must mean the same: R0 and r2, SP and sp, 0 and true, a lone byte
// and a list. Keys it leaves out are checked too, because an absent value has to stay distinct
// from a given 0.
TEST(Cases, ReadsEveryKeyOfACase) {
    const Exercise e = read(R"(
[exercise]
name = "Sum of a table"
max_steps = 10000                 # default limit of every case

[[case]]
name = "three values"
points = 2
inputs = { 3 = [4, 5, 6], 9 = 1 } # port = values that IN reads, in order
ports = { 1 = 7 }
registers = { R0 = 0, r2 = 9, SP = 200 }
memory = { 200 = [1, 2, 3], 20 = 5 }
max_steps = 5000
[case.expect]
end = "stop"
registers = { R0 = 15, PC = 12, sp = 255 }
flags = { Z = 0, c = true }
rsi = 3
ports = { 0 = 15 }
writes = { 0 = [15], 2 = [] }     # values written to port 0, in order
memory = { 210 = [15], 0 = [170, 0] }
max_steps = 100                   # ran in at most this many instruction cycles
)");
    EXPECT_EQ(e.name, "Sum of a table");
    EXPECT_EQ(e.maxSteps, 10000u);
    ASSERT_EQ(e.cases.size(), 1u);
    const Case& c = e.cases[0];
    EXPECT_EQ(c.name, "three values");
    EXPECT_EQ(c.line, 6);
    EXPECT_EQ(c.points, 2);
    // The case's own 5000 wins over the 10000 that [exercise] sets as the default.
    EXPECT_EQ(c.maxSteps, 5000u);

    const Presets& p = c.presets;
    EXPECT_EQ(p.inputs[3], (Bytes{4, 5, 6}));
    // A lone byte, 9 = 1, is read as a list of one.
    EXPECT_EQ(p.inputs[9], (Bytes{1}));
    EXPECT_TRUE(p.inputs[0].empty());
    EXPECT_EQ(p.ports[1], 7);
    // Not given, so empty. Register R0 below is given as 0 and must hold that 0, while R1 is empty
    // again.
    EXPECT_FALSE(p.ports[0]);
    EXPECT_EQ(p.registers[0], 0);
    EXPECT_FALSE(p.registers[1]);
    EXPECT_EQ(p.registers[2], 9);
    EXPECT_EQ(p.sp, 200);
    // The text names 200 before 20, so the order of the blocks comes from the reader and not from
    // the file. The ASSERT guards the indexing that follows.
    ASSERT_EQ(p.memory.size(), 2u);  // in address order
    EXPECT_EQ(p.memory[0].address, 20);
    EXPECT_EQ(p.memory[0].bytes, (Bytes{5}));
    EXPECT_EQ(p.memory[1].address, 200);
    EXPECT_EQ(p.memory[1].bytes, (Bytes{1, 2, 3}));

    const Expectations& x = c.expect;
    EXPECT_EQ(x.end, End::kStop);
    EXPECT_EQ(x.registers[0], 15);
    EXPECT_FALSE(x.registers[3]);
    EXPECT_EQ(x.pc, 12);
    EXPECT_EQ(x.sp, 255);
    EXPECT_FALSE(x.flags[kFlagIndexS]);
    EXPECT_EQ(x.flags[kFlagIndexZ], 0);
    EXPECT_EQ(x.flags[kFlagIndexC], 1);
    EXPECT_EQ(x.rsi, 3);
    EXPECT_EQ(x.ports[0], 15);
    EXPECT_EQ(x.writes[0], Bytes{15});
    // An empty list is an expectation of its own: nothing may be written to port 2. Port 1 is not
    // mentioned, so its entry stays empty and nothing is asked of it. The ASSERT must come before
    // the dereference in the next line.
    ASSERT_TRUE(x.writes[2]);
    EXPECT_TRUE(x.writes[2]->empty());
    EXPECT_FALSE(x.writes[1]);
    ASSERT_EQ(x.memory.size(), 2u);
    EXPECT_EQ(x.memory[0].address, 0);
    EXPECT_EQ(x.memory[0].bytes, (Bytes{170, 0}));
    EXPECT_EQ(x.memory[1].address, 210);
    // Inside [case.expect] max_steps is a demand on the finished run, held apart from the 5000 in
    // c.maxSteps, which limits how long the case may run.
    EXPECT_EQ(x.maxSteps, 100u);
}

TEST(Cases, DefaultsWhereTheFileSaysNothing) {
    const Exercise bare = read("[[case]]\nname = \"a\"\n[[case]]\nname = \"b\"\nmax_steps = 7\npoints = 0.5\n");
    EXPECT_EQ(bare.name, "cases.toml");  // called after the file
    EXPECT_EQ(bare.maxSteps, kDefaultMaxSteps);
    ASSERT_EQ(bare.cases.size(), 2u);
    EXPECT_EQ(bare.cases[0].points, 1);
    EXPECT_EQ(bare.cases[0].maxSteps, kDefaultMaxSteps);
    EXPECT_EQ(bare.cases[0].expect.end, End::kStop);  // a case expects STOP unless it says otherwise
    EXPECT_FALSE(bare.cases[0].expect.maxSteps);
    EXPECT_EQ(bare.cases[1].maxSteps, 7u);
    // The first case has no points key and counts 1, the second counts 0.5.
    EXPECT_EQ(bare.maxPoints(), 1.5);

    // [exercise] max_steps is the limit of every case that has none.
    const Exercise limited = read("[exercise]\nmax_steps = 40\n[[case]]\nname = \"a\"\n[case.expect]\nend = \"limit\"\n");
    EXPECT_EQ(limited.cases[0].maxSteps, 40u);
    EXPECT_EQ(limited.cases[0].expect.end, End::kLimit);
    // An inline expect table is read just like a [case.expect] section.
    EXPECT_EQ(read("[[case]]\nname = \"a\"\nexpect = { end = \"unimplemented\" }\n").cases[0].expect.end,
              End::kUnimplemented);
}

// Line and column count from 1. Both are 0 when the fault has no place in the text, as in a file
// without a case.
struct Bad {
    const char* text;
    int line, column;
    const char* message;  // a part of the message
};

TEST(Cases, EachFaultIsReportedAtItsPlace) {
    // A wrong key is reported where the key starts, a wrong value where the value starts. In
    // "registers = { R4 = 1 }" the key follows 14 characters, so the column is 15; in "registers =
    // { R0 = 256 }" the 256 follows 19, so it is 20. For a bad list element the place is the
    // element itself, and inputs.3[1] counts from 0, so it means the 300 in [1, 300]. A missing
    // name is reported at the [[case]] header, and overlapping blocks at the memory table.
    const std::vector<Bad> table = {
        // TOML itself
        {"[[case]]\nname = \"a\npoints = 1\n", 2, 10, "unescaped control characters"},
        {"[[case]]\nname = \"a\"\nname = \"b\"\n", 3, 8, "cannot redefine existing string 'name'"},
        // the shape of the file
        {"", 0, 0, "no case"},
        {"[exercise]\nname = \"x\"\n", 0, 0, "no case"},
        {"case = 3\n", 1, 8, "[[case]]"},
        {"[cases]\n", 1, 2, "unknown key \"cases\" in the file"},
        {"[exercise]\nmaxsteps = 3\n[[case]]\nname = \"a\"\n", 2, 1, "unknown key \"maxsteps\" in [exercise]"},
        {"[[case]]\nname = \"a\"\nregsiters = { R0 = 1 }\n", 3, 1, "unknown key \"regsiters\" in [[case]]"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nflag = { Z = 1 }\n", 4, 1, "unknown key \"flag\" in [case.expect]"},
        // names and points
        {"[[case]]\npoints = 1\n", 1, 1, "a case needs a name"},
        {"[[case]]\nname = \"\"\n", 2, 8, "not empty"},
        {"[[case]]\nname = 5\n", 2, 8, "name must be a string"},
        {"[[case]]\nname = \"a\"\n[[case]]\nname = \"a\"\n", 4, 8, "two cases are called \"a\""},
        {"[[case]]\nname = \"a\"\npoints = -1\n", 3, 10, "points must be 0 or more"},
        {"[[case]]\nname = \"a\"\npoints = \"two\"\n", 3, 10, "points must be a number"},
        {"[[case]]\nname = \"a\"\npoints = nan\n", 3, 10, "points must be 0 or more"},
        // step limits
        {"[[case]]\nname = \"a\"\nmax_steps = 0\n", 3, 13, "max_steps must be 1 or more"},
        {"[exercise]\nmax_steps = -5\n[[case]]\nname = \"a\"\n", 2, 13, "max_steps must be 1 or more"},
        {"[[case]]\nname = \"a\"\nexpect = { max_steps = 1.5 }\n", 3, 24, "max_steps must be an integer"},
        // registers, ports, values
        {"[[case]]\nname = \"a\"\nregisters = { R4 = 1 }\n", 3, 15, "\"R4\" is no register here (R0 to R3, SP)"},
        {"[[case]]\nname = \"a\"\nregisters = { PC = 1 }\n", 3, 15, "\"PC\" is no register here"},
        {"[[case]]\nname = \"a\"\nregisters = { R0 = 1, r0 = 2 }\n", 3, 23, "register R0 is given twice"},
        {"[[case]]\nname = \"a\"\nregisters = { R0 = 256 }\n", 3, 20, "registers.R0: 256 is not a byte (0 to 255)"},
        {"[[case]]\nname = \"a\"\nregisters = { R0 = -1 }\n", 3, 20, "-1 is not a byte"},
        {"[[case]]\nname = \"a\"\nregisters = 5\n", 3, 13, "registers must be a table"},
        {"[[case]]\nname = \"a\"\nports = { 10 = 1 }\n", 3, 11, "\"10\" is no port (0 to 9)"},
        // (keys come in their sorted order: "3" is the second)
        {"[[case]]\nname = \"a\"\nports = { 3 = 1, 03 = 2 }\n", 3, 11, "port 3 is given twice"},
        {"[[case]]\nname = \"a\"\ninputs = { x = [1] }\n", 3, 12, "\"x\" is no port"},
        {"[[case]]\nname = \"a\"\ninputs = { 3 = [1, 300] }\n", 3, 20, "inputs.3[1]: 300 is not a byte"},
        {"[[case]]\nname = \"a\"\ninputs = { 3 = \"abc\" }\n", 3, 16, "a byte or a list of bytes"},
        // memory
        {"[[case]]\nname = \"a\"\nmemory = { 256 = [1] }\n", 3, 12, "\"256\" is no address (0 to 255)"},
        {"[[case]]\nname = \"a\"\nmemory = { 254 = [1, 2, 3] }\n", 3, 12, "3 bytes from address 254 run past address 255"},
        {"[[case]]\nname = \"a\"\nmemory = { 10 = [1, 2], 11 = 5 }\n", 3, 10, "the blocks at 10 and 11 overlap"},
        {"[[case]]\nname = \"a\"\nmemory = { 10 = [] }\n", 3, 17, "holds no byte"},
        // expectations
        {"[[case]]\nname = \"a\"\n[case.expect]\nend = \"halt\"\n", 4, 7, "end must be \"stop\", \"unimplemented\" or \"limit\""},
        {"[[case]]\nname = \"a\"\n[case.expect]\nregisters = { R5 = 1 }\n", 4, 15, "(R0 to R3, PC, SP)"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nflags = { Z = 2 }\n", 4, 15, "flags.Z must be 0 or 1"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nflags = { V = 1 }\n", 4, 11, "\"V\" is no flag (S, Z, C)"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nwrites = { 0 = \"15\" }\n", 4, 16, "a byte or a list of bytes"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nmemory = { 250 = [0, 0, 0, 0, 0, 0, 0] }\n", 4, 12, "run past"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nrsi = 999\n", 4, 7, "rsi: 999 is not a byte"},
    };
    for (const Bad& bad : table) {
        SCOPED_TRACE(bad.text);
        const ReadCasesResult r = readCases(bad.text, "cases.toml");
        // A row that is accepted ends the whole test here, since its error would mean nothing; the
        // rows after it are then not checked. The EXPECT lines below let the loop go on.
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.line, bad.line);
        EXPECT_EQ(r.error.column, bad.column);
        EXPECT_NE(r.error.message.find(bad.message), std::string::npos) << r.error.message;
    }
}

TEST(Cases, ErrorLineNamesTheFileAndThePlace) {
    EXPECT_EQ(formatCasesError("ex/cases.toml", {"port 3 is given twice", 12, 5}),
              "ERROR ex/cases.toml:12:5: port 3 is given twice");
    // With line and column 0 the place is left out of the text, not printed as ":0:0".
    EXPECT_EQ(formatCasesError("cases.toml", {"no case: write at least one [[case]]", 0, 0}),
              "ERROR cases.toml: no case: write at least one [[case]]");
}

}  // namespace

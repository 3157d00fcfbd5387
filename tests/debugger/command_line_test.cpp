// zorviDepurador's command line and input: options, files that cannot be
// read, the end of the input, line ends, and an output that cannot be
// written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "run_program.h"

using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::runProgram;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* err;  // standard error, whole
    int status;
};

// In a folder that holds p.bin (STOP at 0), a FIFO late.asm and nothing else.
const std::vector<Case> kRefused = {
    {"no_program", {}, nullptr, 255},
    {"missing_file", {"nosuch.bin"}, "zorviDepurador: cannot read nosuch.bin: No such file or directory.\n", 255},
    {"directory", {"."}, "zorviDepurador: cannot read .: Is a directory.\n", 255},
    // Opened as a file, a FIFO with no writer would hold the debugger for good.
    {"fifo", {"late.asm"}, "zorviDepurador: cannot read late.asm: not a regular file.\n", 255},
    {"max_steps_without_value", {"p.bin", "--max-steps"},
     "zorviDepurador: --max-steps needs a value. See zorviDepurador --help.\n", 255},
    {"max_steps_not_a_number", {"--max-steps", "-3", "p.bin"},
     "zorviDepurador: bad --max-steps \"-3\": give a number from 0 to 1000000000, or none for no limit.\n", 255},
    {"max_steps_too_big", {"--max-steps", "1000000001", "p.bin"},
     "zorviDepurador: bad --max-steps \"1000000001\": give a number from 0 to 1000000000, or none for no limit.\n", 255},
    {"unknown_option", {"--fast", "p.bin"}, "zorviDepurador: unknown option \"--fast\". See zorviDepurador --help.\n",
     255},
    {"two_programs", {"p.bin", "q.bin"},
     "zorviDepurador: one program only (\"p.bin\" and \"q.bin\"). See zorviDepurador --help.\n", 255},
    {"commands_file_missing", {"--commands", "none.txt", "p.bin"},
     "zorviDepurador: cannot read none.txt: No such file or directory.\n", 255},
};

class Refused : public ::testing::TestWithParam<Case> {};

TEST_P(Refused, SaysWhyOnStandardErrorAndStartsNoSession) {
    const Case& c = GetParam();
    TempDir dir;
    writeFile(dir.file("p.bin"), "\xaa");
    ASSERT_EQ(::mkfifo(dir.file("late.asm").c_str(), 0600), 0);
    RunOptions options;
    options.input = "step\n";
    const RunResult r = runIn(dir, ZORVI_DEBUGGER_BIN, c.args, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    if (c.err != nullptr) EXPECT_EQ(r.err, c.err);
    else EXPECT_EQ(r.err.rfind("Usage: zorviDepurador", 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Refused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpAndVersion) {
    const RunResult version = runProgram(ZORVI_DEBUGGER_BIN, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zorviDepurador ") + ZORVI_VERSION + "\n");
    const RunResult help = runProgram(ZORVI_DEBUGGER_BIN, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: zorviDepurador [--max-steps N|none] [--commands FILE] PROGRAM\n", 0), 0u);
    EXPECT_NE(help.out.find("\nManual: man zorviDepurador\n"), std::string::npos);
    // The same text that a bare run gives on standard error.
    EXPECT_EQ(runProgram(ZORVI_DEBUGGER_BIN, {}).err, help.out);
}

// Without quit the session ends at the end of the input; a last line
// without its line end and carriage returns before line ends are read as
// the lines they are.
TEST(CommandLine, InputEndsTheSessionWhereverItEnds) {
    TempDir dir;
    writeFile(dir.file("p.bin"), std::string("\xb0\xb0\xaa", 3));
    RunOptions options;
    options.input = "step\r\n\r\nregs";
    const RunResult r = runIn(dir, ZORVI_DEBUGGER_BIN, {"p.bin"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Program p.bin: an image of 3 bytes, no source (labels and lines are unknown).\n"
              "Type help for the commands.\n"
              "=> 000  INC R0\n"
              "(zdb) step\nStep 1 (000 INC R0): R0 000 -> 001\n=> 001  INC R0\n"
              "(zdb) \nStep 2 (001 INC R0): R0 001 -> 002\n=> 002  STOP\n"
              "(zdb) regs\nR0 002  R1 000  R2 000  R3 000  PC 002  SP 255\nS 0  Z 0  C 0  RSI 0\n"
              "(zdb) \n");
}

// A source that does not assemble: its errors and warnings in the compiler
// form, status 1, and no session; nothing is written beside it.
TEST(CommandLine, ASourceThatDoesNotAssembleIsRefusedWithItsDiagnostics) {
    TempDir dir;
    writeFile(dir.file("Bad.ASM"), "        mov 5,r0\n        frob r1\n#LATER\n        stop\n        end\n");
    RunOptions options;
    options.input = "step\n";
    const RunResult r = runIn(dir, ZORVI_DEBUGGER_BIN, {"Bad.ASM"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Bad.ASM does not assemble:\n"
              "Bad.ASM:2:9: error: unknown instruction `FROB`\n"
              "        frob r1\n"
              "        ^\n"
              "Bad.ASM:3:1: warning: label `#LATER` is never used\n"
              "#LATER\n"
              "^\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testsupport::snapshotDir(dir.path()).size(), 1u);
}

TEST(CommandLine, AnOutputThatCannotBeWrittenEndsWith255) {
    TempDir dir;
    writeFile(dir.file("p.bin"), "\xaa");
    RunOptions options;
    options.input = "help\nquit\n";
    options.stdoutPath = "/dev/full";
    const RunResult r = runIn(dir, ZORVI_DEBUGGER_BIN, {"p.bin"}, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "zorviDepurador: cannot write standard output\n");
}

}  // namespace

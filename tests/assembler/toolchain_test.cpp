// The bundled example from source to trace: assembled by zorviEnsamblador
// and run by zorvi, against the trace expected of the countdown image.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

using testsupport::fixturePath;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// Assembles the countdown example in a temporary directory and runs the image with zorvi from that
// same directory, since the image is passed by its bare name. The assembler must succeed first, so
// its status is a fatal check. TERM is removed for both programs, so the caller's terminal setting
// does not reach them.
TEST(Toolchain, CountdownFromSourceRunsOnTheSimulator) {
    TempDir dir;
    RunOptions options;
    options.cwd = dir.path();
    options.unsetEnv = {"TERM"};
    const RunResult assembled =
        runProgram(ZORVI_ASM_BIN, {std::string(ZORVI_EXAMPLES_DIR) + "/countdown.asm", "-o", "countdown.bin"}, options);
    ASSERT_EQ(assembled.status, 0) << assembled.out;

    const std::string image = readFile(dir.file("countdown.bin"));
    const std::string reference = readFile(fixturePath("simulator/countdown.bin"));
    // The reference may be shorter than 256 bytes; whatever follows it in the image must be zeros.
    ASSERT_EQ(image.size(), 256u);
    EXPECT_EQ(image.substr(0, reference.size()), reference);
    EXPECT_EQ(image.substr(reference.size()), std::string(256 - reference.size(), '\0'));

    const RunResult run = runProgram(ZORVI_BIN, {"countdown.bin"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, readFile(fixturePath("simulator/countdown.out")));
}

}  // namespace

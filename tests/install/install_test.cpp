// The installed tree: the programs in bin/, the manual pages in
// share/man/man1, the references and examples in share/doc/zorvi; and the
// installed programs, run once from there, do the whole road of a program.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

TEST(Install, PutsEverythingInPlaceAndTheInstalledProgramsRun) {
    TempDir prefix;
    const RunResult install =
        runProgram(ZORVI_CMAKE_COMMAND, {"--install", ZORVI_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    const std::string source = ZORVI_SOURCE_DIR;
    for (const char* page : {"zorvi.1", "zorviEnsamblador.1", "tralvo.1"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(readFile(prefix.file("share/man/man1/") + page), readFile(source + "/docs/man/" + page));
    }
    EXPECT_EQ(readFile(prefix.file("share/doc/zorvi/language.md")), readFile(source + "/docs/language.md"));
    EXPECT_EQ(readFile(prefix.file("share/doc/zorvi/instruction-set.md")), readFile(source + "/docs/instruction-set.md"));
    EXPECT_EQ(readFile(prefix.file("share/doc/zorvi/state-json.md")), readFile(source + "/docs/state-json.md"));
    const std::string example = prefix.file("share/doc/zorvi/examples/countdown.asm");
    ASSERT_TRUE(fileExists(example));

    const std::string bin = prefix.file("bin/");
    TempDir work;
    RunOptions inWork;
    inWork.cwd = work.path();
    inWork.unsetEnv = {"TERM"};
    const RunResult assembled = runProgram(bin + "zorviEnsamblador", {example, "-o", "countdown.bin"}, inWork);
    ASSERT_EQ(assembled.status, 0) << assembled.out;
    const std::string reference = readFile(source + "/examples/countdown.bin");
    EXPECT_EQ(readFile(work.file("countdown.bin")).substr(0, reference.size()), reference);

    const RunResult run = runProgram(bin + "zorvi", {"countdown.bin"}, inWork);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\n----STOP----\n"), std::string::npos);

    const RunResult listed = runProgram(bin + "tralvo", {"countdown.bin"}, inWork);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(readFile(work.file("file.asm")),
              "        MOV 005,R0\n/DIREC_002\n        OUT 000\n        DEC R0\n        JNZ 002\n        STOP\n"
              "        END\n\n");
}

}  // namespace

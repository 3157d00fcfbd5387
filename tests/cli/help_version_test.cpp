// --help and --version of the three programs, as the first argument and
// nowhere else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

struct Program {
    const char* binary;
    const char* name;
};

const std::vector<Program>& programs() {
    static const std::vector<Program> list = {
        {ZORVI_ASM_BIN, "zorviEnsamblador"},
        {ZORVI_DISASM_BIN, "tralvo"},
        {ZORVI_BIN, "zorvi"},
    };
    return list;
}

RunOptions inDir(const TempDir& dir) {
    RunOptions options;
    options.cwd = dir.path();
    return options;
}

TEST(HelpAndVersion, HelpIsTheBareUsageAndAPointerToTheManual) {
    for (const Program& p : programs()) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        const RunResult bare = runProgram(p.binary, {}, inDir(dir));
        ASSERT_EQ(bare.status, 255);
        ASSERT_NE(bare.out.find("Formato"), std::string::npos) << bare.out;

        const RunResult help = runProgram(p.binary, {"--help"}, inDir(dir));
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, bare.out + "Manual: man " + p.name + "\n");
        EXPECT_EQ(help.err, "");
        // Nothing is read or written: no debug.asm, no image, no listing.
        EXPECT_TRUE(testsupport::snapshotDir(dir.path()).empty());

        // Options after it change nothing.
        EXPECT_EQ(runProgram(p.binary, {"--help", "-pt", "-o", "x"}, inDir(dir)).out, help.out);
    }
}

TEST(HelpAndVersion, VersionIsOneLineWithNameAndProjectVersion) {
    for (const Program& p : programs()) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        const RunResult version = runProgram(p.binary, {"--version"}, inDir(dir));
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(p.name) + " " + ZORVI_VERSION + "\n");
        EXPECT_TRUE(testsupport::snapshotDir(dir.path()).empty());
    }
}

// Past the first place both words are input names or ignored words, as
// every unknown word is: the run is the one without them.
TEST(HelpAndVersion, OnlyTheFirstArgumentCounts) {
    for (const Program& p : programs()) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        const RunResult plain = runProgram(p.binary, {"missing"}, inDir(dir));
        ASSERT_EQ(plain.status, 255);
        for (const char* word : {"--help", "--version"}) {
            const RunResult later = runProgram(p.binary, {"missing", word}, inDir(dir));
            EXPECT_EQ(later.status, plain.status) << word;
            EXPECT_EQ(later.out, plain.out) << word;
        }
    }
}

}  // namespace

// --help and --version of the three programs, as the first argument and
// nowhere else.
#include <gtest/gtest.h>

#include <map>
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

// --help and -h print a usage text of their own (synopsis, the options,
// the exit statuses, the manual page); a bare run still prints its usage
// error lines and 255.
TEST(HelpAndVersion, HelpIsAUsageTextWithOptionsStatusesAndTheManual) {
    const std::map<std::string, std::vector<std::string>> options = {
        {"zorviEnsamblador", {"-pt", "-pp", "-pb", "-o IMAGE"}},
        {"tralvo", {"-pt", "-o LISTING"}},
        {"zorvi",
         {"-t MS", "-p1", "-p2", "--max-steps N", "--quiet", "--no-wait", "--coverage", "--reg R=V", "--port P=V",
          "--flag F=B", "--mem A=V[,V...]", "--input P=V[,V...]", "--state FILE"}},
    };
    const std::map<std::string, std::vector<std::string>> statuses = {
        {"zorviEnsamblador", {"0", "1", "255"}}, {"tralvo", {"0", "1", "255"}}, {"zorvi", {"0", "1", "2", "255"}}};
    for (const Program& p : programs()) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        const RunResult bare = runProgram(p.binary, {}, inDir(dir));
        ASSERT_EQ(bare.status, 255);
        ASSERT_NE(bare.out.find("ERROR Debes incluir"), std::string::npos) << bare.out;

        const RunResult help = runProgram(p.binary, {"--help"}, inDir(dir));
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind("Usage: " + std::string(p.name) + " ", 0), 0u) << help.out;
        EXPECT_EQ(help.out.find("ERROR"), std::string::npos);
        for (const std::string& option : options.at(p.name))
            EXPECT_NE(help.out.find("\n  " + option + " "), std::string::npos) << option;
        const std::size_t exitAt = help.out.find("\nExit status:\n");
        ASSERT_NE(exitAt, std::string::npos);
        for (const std::string& status : statuses.at(p.name))
            EXPECT_NE(help.out.find("\n  " + status + " ", exitAt), std::string::npos) << status;
        const std::string manual = "\nManual: man " + std::string(p.name) + "\n";
        ASSERT_GT(help.out.size(), manual.size());
        EXPECT_EQ(help.out.substr(help.out.size() - manual.size()), manual);
        // Every line fits a terminal of 80 columns.
        for (std::size_t from = 0, end; (end = help.out.find('\n', from)) != std::string::npos; from = end + 1)
            EXPECT_LE(end - from, 79u) << help.out.substr(from, end - from);
        // Nothing is read or written: no debug.asm, no image, no listing.
        EXPECT_TRUE(testsupport::snapshotDir(dir.path()).empty());

        // -h is the same, and options after either change nothing.
        EXPECT_EQ(runProgram(p.binary, {"-h"}, inDir(dir)).out, help.out);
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
        for (const char* word : {"--help", "-h", "--version"}) {
            const RunResult later = runProgram(p.binary, {"missing", word}, inDir(dir));
            EXPECT_EQ(later.status, plain.status) << word;
            EXPECT_EQ(later.out, plain.out) << word;
        }
    }
}

}  // namespace

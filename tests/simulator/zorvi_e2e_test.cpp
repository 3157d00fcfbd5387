// The real zorvi program on fixture images: whole standard output and exit
// status compared byte for byte with the expected files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_program.h"

using testsupport::fixturePath;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kZorvi = ZORVI_BIN;

const std::string kBanner =
    "Hello world! ZORVI-v3\n"
    "\n"
    "R0   R1   R2   R3   PC   SP  \n"
    "000  000  000  000  000  255   S=0  Z=0  C=0  RSI=0\n"
    "*********************************************************\n"
    "\n";

// With TERM unset "clear" writes nothing on standard output (only its
// complaint on standard error), so these outputs do not depend on the
// terminal database.
RunOptions withoutTerm(const std::string& cwd = "") {
    RunOptions options;
    options.cwd = cwd;
    options.unsetEnv = {"TERM"};
    return options;
}

struct GoldenCase {
    const char* image;
    std::vector<std::string> options;
    const char* expected;
    int status;
};

TEST(ZorviGolden, WholeOutputMatchesExpectedFile) {
    const GoldenCase cases[] = {
        {"stop.bin", {}, "stop.out", 0},
        {"gap_one_byte.bin", {}, "gap_one_byte.out", 1},
        {"gap_two_byte.bin", {}, "gap_two_byte.out", 1},
        {"countdown.bin", {}, "countdown.out", 0},
        {"countdown.bin", {"-p2"}, "countdown_p2.out", 0},
        {"countdown.bin", {"-p1", "-x", "-p2"}, "countdown_p2.out", 0},
        {"last_byte_not_loaded.bin", {}, "last_byte_not_loaded.out", 0},
        {"long_image.bin", {}, "last_byte_not_loaded.out", 0},
        {"tour.bin", {}, "tour.out", 0},
    };
    for (const GoldenCase& c : cases) {
        std::vector<std::string> args{fixturePath(std::string("simulator/") + c.image)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto result = runProgram(kZorvi, args, withoutTerm());
        SCOPED_TRACE(std::string(c.image) + " -> " + c.expected);
        EXPECT_EQ(result.out, readFile(fixturePath(std::string("simulator/") + c.expected)));
        EXPECT_EQ(result.status, c.status);
    }
}

TEST(ZorviCommandLine, NoArgumentPrintsUsage) {
    auto result = runProgram(kZorvi, {});
    EXPECT_EQ(result.out,
              "ERROR Debes incluir fichero.bin\n"
              "Formato  zorvi fichero.bin \n"
              "\t-t Tiempo entre operaciones\n"
              "\t-p1 Imprimir borrando pantalla\n"
              "\t-p2 Imprimir solo puertos\n");
    EXPECT_EQ(result.status, 255);
}

TEST(ZorviCommandLine, ImageThatCannotBeReadIsRefusedBeforeAnythingElse) {
    TempDir dir;
    for (const std::string& name : {dir.file("missing.bin"), dir.path()}) {
        auto result = runProgram(kZorvi, {name, "-t", "5", "-p1"});
        EXPECT_EQ(result.out, "ERROR abriendo fichero  \n") << name;
        EXPECT_EQ(result.status, 255) << name;
    }
}

TEST(ZorviCommandLine, TimeOption) {
    const std::string stop = fixturePath("simulator/stop.bin");
    const std::string stopTail = "\n----STOP----\n";
    struct Row {
        std::vector<std::string> options;
        const char* timeLines;
    } rows[] = {
        {{"-t", "20"}, "time=020\n"},
        {{"-t", "abc"}, "time=000\n"},
        {{"-t", "-5"}, "time=-05\n"},
        {{"-t", "  7ms"}, "time=007\n"},
        {{"-t"}, "time=000\n"},
        {{"-t", "99999999999999999999"}, "time=2147483647\n"},
        {{"-t", "1", "-t", "2"}, "time=001\ntime=002\n"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args{stop};
        args.insert(args.end(), row.options.begin(), row.options.end());
        auto result = runProgram(kZorvi, args);
        EXPECT_EQ(result.out, row.timeLines + kBanner + stopTail) << row.timeLines;
        EXPECT_EQ(result.status, 0);
    }
}

// The word after "-t" is also tested as a mode option; the image name is
// tested too.
TEST(ZorviCommandLine, ModeOptionsAreScannedFromTheFirstWord) {
    TempDir dir;
    testsupport::writeFile(dir.file("-p2"), readFile(fixturePath("simulator/countdown.bin")));
    auto byName = runProgram(kZorvi, {"-p2"}, withoutTerm(dir.path()));
    EXPECT_EQ(byName.out, readFile(fixturePath("simulator/countdown_p2.out")));

    auto afterTime = runProgram(kZorvi, {fixturePath("simulator/countdown.bin"), "-t", "-p2"}, withoutTerm());
    EXPECT_EQ(afterTime.out, "time=000\n" + readFile(fixturePath("simulator/countdown_p2.out")));

    auto laterWins = runProgram(kZorvi, {fixturePath("simulator/countdown.bin"), "-p2", "-p1"}, withoutTerm());
    auto modeOne = runProgram(kZorvi, {fixturePath("simulator/countdown.bin"), "-p1"}, withoutTerm());
    EXPECT_EQ(laterWins.out, modeOne.out);
    // Mode 1 shows the full display, like mode 0, after clearing the screen.
    EXPECT_EQ(modeOne.out, readFile(fixturePath("simulator/countdown.out")));
    EXPECT_NE(modeOne.err.find("TERM environment variable not set."), std::string::npos);
}

// Puts `clear` in front of every trace line that a display ends: where the
// bytes of "clear" fall when it runs after the complete lines.
std::string clearBeforeDisplays(const std::string& plain, const std::string& displayMark, const std::string& clear) {
    std::string expected;
    for (std::size_t pos = 0; pos < plain.size();) {
        const std::size_t end = plain.find('\n', pos);
        const std::string line = plain.substr(pos, end - pos + 1);
        const std::string next = plain.substr(end + 1, displayMark.size());
        if (line.rfind("OP=", 0) == 0 && (line.find(displayMark) != std::string::npos || next == displayMark))
            expected += clear;
        expected += line;
        pos = end + 1;
    }
    return expected;
}

const std::string kHome = "\x1b[<1>;<1>H";

// The screen is cleared before each display while the trace text of the
// instruction just executed is still pending, so it lands at the top of the
// cleared screen.
TEST(ZorviScreen, ClearComesBeforeThePendingTraceText) {
    RunOptions term;
    term.env = {"TERM=xterm"};
    const std::string clear = runProgram("/usr/bin/env", {"clear"}, term).out;
    ASSERT_FALSE(clear.empty());
    auto modeOne = runProgram(kZorvi, {fixturePath("simulator/countdown.bin"), "-p1"}, term);
    EXPECT_EQ(modeOne.out, clearBeforeDisplays(readFile(fixturePath("simulator/countdown.out")), "R0   R1", clear));
    auto modeTwo = runProgram(kZorvi, {fixturePath("simulator/countdown.bin"), "-p2"}, term);
    EXPECT_EQ(modeTwo.out, clearBeforeDisplays(readFile(fixturePath("simulator/countdown_p2.out")), kHome, clear));
}

// "clear" is started once per run, without a shell; what it wrote on
// standard output is replayed at every clearing of the screen, what it
// wrote on standard error at the first one only: here a stand-in clear
// found first in PATH that logs its starts.
TEST(ZorviScreen, ClearRunsOnceAndBothOfItsStreamsAreReplayed) {
    TempDir dir;
    testsupport::writeFile(dir.file("clear"),
                           "#!/bin/sh\necho started >> \"$CLEAR_LOG\"\nprintf '<C>'\nprintf 'no tty\\n' >&2\n");
    ASSERT_EQ(::chmod(dir.file("clear").c_str(), 0755), 0);
    RunOptions options;
    options.env = {"PATH=" + dir.path() + ":/usr/bin:/bin", "CLEAR_LOG=" + dir.file("log")};
    struct Row {
        const char* option;
        const char* plain;
        std::string mark;
    } rows[] = {{"-p1", "countdown.out", "R0   R1"}, {"-p2", "countdown_p2.out", kHome}};
    for (const Row& row : rows) {
        ::unlink(dir.file("log").c_str());
        auto result = runProgram(kZorvi, {fixturePath("simulator/countdown.bin"), row.option}, options);
        const std::string expected =
            clearBeforeDisplays(readFile(fixturePath(std::string("simulator/") + row.plain)), row.mark, "<C>");
        EXPECT_EQ(result.out, expected) << row.option;
        const std::size_t clears = testsupport::countOf(expected, "<C>");
        EXPECT_GT(clears, 1u) << row.option;
        EXPECT_EQ(result.err, "no tty\n") << row.option;
        EXPECT_EQ(readFile(dir.file("log")), "started\n") << row.option;
    }
}

// Without TERM (or with an empty one), clear complains on standard error;
// the complaint comes once per run, not at each of the run's displays.
TEST(ZorviScreen, MissingTermComplaintOncePerRun) {
    RunOptions emptyTerm;
    emptyTerm.env = {"TERM="};
    for (const RunOptions& options : {withoutTerm(), emptyTerm}) {
        for (const char* mode : {"-p1", "-p2"}) {
            SCOPED_TRACE(std::string(mode) + (options.env.empty() ? " without TERM" : " with TERM empty"));
            auto result = runProgram(kZorvi, {fixturePath("simulator/countdown.bin"), mode}, options);
            EXPECT_EQ(result.status, 0);
            const std::size_t displays = testsupport::countOf(result.out, mode == std::string("-p1") ? "R0   R1" : kHome);
            ASSERT_GT(displays, 1u);
            EXPECT_EQ(testsupport::countOf(result.err, "\n"), 1u) << "one line: " << result.err;
        }
    }
    auto result = runProgram(kZorvi, {fixturePath("simulator/countdown.bin"), "-p2"}, withoutTerm());
    EXPECT_EQ(result.out, readFile(fixturePath("simulator/countdown_p2.out")));
}

// An empty image executes MOV R0,R0 everywhere and never ends; read a fixed
// prefix of its output and check that the program counter wraps.
TEST(ZorviRun, EmptyImageRunsOnAndWrapsTheProgramCounter) {
    TempDir dir;
    testsupport::writeFile(dir.file("empty.bin"), "");
    RunOptions options;
    options.maxOutput = 300 * 200;
    auto result = runProgram(kZorvi, {dir.file("empty.bin")}, options);
    EXPECT_TRUE(result.truncated);
    const std::string last = "OP=000\tPC=255\t MOV R0,R0\nR0   R1   R2   R3   PC   SP  \n"
                             "000  000  000  000  000  255   S=0  Z=0  C=0  RSI=0\n";
    const std::size_t at = result.out.find(last);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(result.out.find("OP=000\tPC=000\t MOV R0,R0", at), std::string::npos);
}

}  // namespace

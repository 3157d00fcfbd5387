// The example programs end to end: each assembles cleanly, runs on zorvi to
// STOP with the final state worked out from the program by hand, and comes
// back from tralvo as source that assembles to the same image.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"

using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// What the last display before STOP shows.
struct FinalState {
    int r[4];
    int pc, sp;
    int s, z, c;
    int ports[3];
};

bool operator==(const FinalState& a, const FinalState& b) {
    for (int i = 0; i < 4; ++i)
        if (a.r[i] != b.r[i]) return false;
    for (int i = 0; i < 3; ++i)
        if (a.ports[i] != b.ports[i]) return false;
    return a.pc == b.pc && a.sp == b.sp && a.s == b.s && a.z == b.z && a.c == b.c;
}

std::ostream& operator<<(std::ostream& os, const FinalState& f) {
    return os << "R=" << f.r[0] << "," << f.r[1] << "," << f.r[2] << "," << f.r[3] << " PC=" << f.pc
              << " SP=" << f.sp << " S=" << f.s << " Z=" << f.z << " C=" << f.c << " ports=" << f.ports[0]
              << "," << f.ports[1] << "," << f.ports[2];
}

struct Example {
    const char* name;
    FinalState expected;
};

// Worked out from each source: the bytes before STOP give PC, and the
// comments in the sources say what the registers and ports end with.
const std::vector<Example> kExamples = {
    // R0 counts 5 down to 0; port 0 last shows 1; DEC to 0 sets Z.
    {"countdown", {{0, 0, 0, 0}, 7, 255, 0, 1, 0, {1, 0, 0}}},
    // R0 counts up to 5 on port 0; the last CMP finds R0 = 5.
    {"port_counter", {{5, 0, 0, 0}, 10, 255, 0, 1, 0, {5, 0, 0}}},
    // 12 + 7 + 30 + 1 + 50 = 100; R1 has walked past the table to 205.
    {"sum_table", {{100, 205, 100, 0}, 33, 255, 0, 1, 0, {100, 0, 0}}},
    // The copy at 200..203 read back: 90, 79, 82, 86.
    {"copy_block", {{90, 79, 82, 86}, 34, 255, 0, 1, 0, {0, 0, 0}}},
    // 13 * 11 = 143, the multiplier counted down to 0.
    {"multiply", {{143, 13, 143, 0}, 12, 255, 0, 1, 0, {143, 0, 0}}},
    // 3 tripled twice; R1 kept at 77; the stack back at 255.
    {"subroutine", {{27, 77, 0, 0}, 20, 255, 0, 0, 0, {9, 27, 0}}},
    // 240 OR 15 = 255, XOR 170 = 85, AND 60 = 20.
    {"running_light", {{20, 0, 0, 0}, 34, 255, 0, 0, 0, {20, 255, 85}}},
    // 150 > 100 gives 3 and leaves S set; 200 + 100 = 300 gives 44 and C.
    {"flags", {{1, 200, 44, 0}, 35, 255, 1, 0, 1, {3, 1, 0}}},
    // Thirteen numbers at 200..212, 13 at 206 and 233 at 212; 144 + 233
    // overflows to 121 with C, and R1 and R3 hold 233.
    {"fibonacci", {{233, 233, 213, 233}, 19, 255, 0, 0, 1, {13, 233, 0}}},
    // 40, 10, 30, 20 sorted; the last pass swapped nothing, so CMP 0 sets Z.
    {"sort", {{10, 20, 30, 40}, 49, 255, 0, 1, 0, {0, 0, 0}}},
    // Ten digits and the point, six bytes each for the digits: STOP at 64;
    // the point alone (128) left on port 0; MOV, OUT and WAIT set no flag.
    {"seven_segment", {{128, 0, 0, 0}, 64, 255, 0, 0, 0, {128, 0, 0}}},
};

std::string examplePath(const std::string& name) { return std::string(ZORVI_EXAMPLES_DIR) + "/" + name + ".asm"; }

// The state in the last display in front of "----STOP----".
bool lastDisplay(const std::string& out, FinalState& f) {
    const std::size_t stop = out.rfind("\n----STOP----\n");
    if (stop == std::string::npos) return false;
    const std::string header = "R0   R1   R2   R3   PC   SP  \n";
    const std::size_t at = out.rfind(header, stop);
    if (at == std::string::npos) return false;
    int rsi = 0;
    const char* text = out.c_str() + at + header.size();
    int used = 0;
    if (std::sscanf(text, "%d %d %d %d %d %d S=%d Z=%d C=%d RSI=%d\n%n", &f.r[0], &f.r[1], &f.r[2], &f.r[3], &f.pc,
                    &f.sp, &f.s, &f.z, &f.c, &rsi, &used) != 10)
        return false;
    text += used;
    for (int p = 0; p < 3; ++p) {
        int number = -1;
        char bits[9] = {};
        if (std::sscanf(text, "PORT%d %d %8s\n%n", &number, &f.ports[p], bits, &used) != 3 || number != p)
            return false;
        text += used;
    }
    return true;
}

RunOptions inDir(const TempDir& dir) {
    RunOptions options;
    options.cwd = dir.path();
    options.unsetEnv = {"TERM"};
    options.maxOutput = 1u << 20;  // a run that never stops is cut off here
    return options;
}

TEST(Examples, EveryExampleIsInTheTableAndTheReadme) {
    std::set<std::string> listed;
    for (const Example& e : kExamples) listed.insert(e.name);
    std::set<std::string> found;
    DIR* dir = ::opendir(ZORVI_EXAMPLES_DIR);
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".asm") == 0) found.insert(file.substr(0, file.size() - 4));
    }
    ::closedir(dir);
    EXPECT_EQ(found, listed);
    EXPECT_GE(found.size(), 8u);

    // The README's table of examples names every one of them.
    const std::string readme = readFile(std::string(ZORVI_EXAMPLES_DIR) + "/../README.md");
    for (const std::string& name : found)
        EXPECT_NE(readme.find("](examples/" + name + ".asm)"), std::string::npos) << name << " is not in the README";
}

TEST(Examples, AssembleRunToStopAndComeBackFromTheDisassembler) {
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.name);
        TempDir dir;
        const RunResult assembled = runProgram(ZORVI_ASM_BIN, {examplePath(e.name), "-o", "image.bin"}, inDir(dir));
        ASSERT_EQ(assembled.status, 0) << assembled.out;
        EXPECT_EQ(assembled.out.find("ERROR"), std::string::npos) << assembled.out;
        const std::string image = readFile(dir.file("image.bin"));
        ASSERT_EQ(image.size(), 256u);

        const RunResult run = runProgram(ZORVI_BIN, {"image.bin"}, inDir(dir));
        ASSERT_FALSE(run.truncated) << "no STOP";
        EXPECT_EQ(run.status, 0);
        FinalState state{};
        ASSERT_TRUE(lastDisplay(run.out, state)) << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
        EXPECT_EQ(state, e.expected);

        const RunResult listed = runProgram(ZORVI_DISASM_BIN, {"image.bin", "-o", "listing.asm"}, inDir(dir));
        ASSERT_EQ(listed.status, 0) << listed.out;
        const RunResult again = runProgram(ZORVI_ASM_BIN, {"listing.asm", "-o", "again.bin"}, inDir(dir));
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_EQ(readFile(dir.file("again.bin")), image);
    }
}

}  // namespace

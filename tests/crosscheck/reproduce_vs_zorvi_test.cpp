// The command a report gives to repeat a failed case: run through the real
// zorvi on the image zorviEnsamblador makes of the submission, it must end
// with the values the grader reported as what came.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

using nlohmann::json;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runProgram;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The largest of port 3 and the R2 bytes at R1, but with the comparison
// the wrong way round, so that most cases fail.
const char* const kWrong =
    "        in 3\n        mov r0,r3\n#loop\n        mov (r1+),r0\n        cmp r0,r3\n        js #smaller\n"
    "        mov r0,r3\n#smaller\n        dec r2\n        jnz #loop\n        mov r3,r0\n        out 1\n        stop\n"
    "        end\n";

// Expectations that the run cannot all meet, so that the report says what
// came for each register, flag, the writes and the steps.
const char* const kExpect =
    "[case.expect]\nregisters = { R0 = 1, R1 = 1, R2 = 1, R3 = 1, PC = 1, SP = 1 }\n"
    "flags = { S = 1, Z = 0, C = 1 }\nwrites = { 1 = [1, 1] }\nsteps_at_most = 1\n";

std::vector<std::string> shellWords(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

void expectZorviGivesWhatTheGraderSaw(const std::string& cases) {
    TempDir dir;
    writeFile(dir.file("cases.toml"), cases);
    writeFile(dir.file("prog.asm"), kWrong);
    RunOptions options;
    options.cwd = dir.path();
    const RunResult graded = runProgram(ZORVI_CORRECTOR_BIN, {"cases.toml", "prog.asm"}, options);
    ASSERT_EQ(graded.status, 1) << graded.out << graded.err;
    ASSERT_EQ(runProgram(ZORVI_ASM_BIN, {"prog.asm", "-o", "prog.bin"}, options).status, 0);

    std::smatch m;
    ASSERT_TRUE(std::regex_search(graded.out, m, std::regex("reproduce: zorvi (prog\\.bin [^\n]*)\n"))) << graded.out;
    const std::vector<std::string> args = shellWords(m[1].str());
    const RunResult z = runProgram(ZORVI_BIN, args, options);
    // The state is the last line of standard output.
    std::string out = z.out.substr(0, z.out.find_last_not_of('\n') + 1);
    const json state = json::parse(out.substr(out.rfind('\n') + 1), nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << z.out << z.err;

    // Every "came" of the report against zorvi's state.
    int compared = 0;
    const std::regex came("         (register (R[0-3]|PC|SP)|flag ([SZC])|writes to port 1|steps): expected [^,]*(?:, [^,]*)*?, came ([^\n]*)\n");
    for (auto it = std::sregex_iterator(graded.out.begin(), graded.out.end(), came); it != std::sregex_iterator(); ++it) {
        const std::smatch& f = *it;
        if (f.position(0) > m.position(0)) break;  // only the first failed case, the one the command repeats
        const std::string what = f[1].str(), value = f[4].str();
        SCOPED_TRACE(what);
        if (f[2].matched) EXPECT_EQ(value, state["registers"][f[2].str()].dump());
        else if (f[3].matched) EXPECT_EQ(value, state["flags"][f[3].str()].dump());
        else if (what == "steps") EXPECT_EQ(value, state["steps"].dump());
        else {
            std::string list = "[";
            for (const json& w : state["writes"])
                if (w["port"] == 1) list += (list.size() > 1 ? ", " : "") + w["value"].dump();
            EXPECT_EQ(value, list == "[" ? "none" : list + "]");
        }
        ++compared;
    }
    EXPECT_GE(compared, 10) << graded.out;
}

TEST(Reproduce, TheCommandGivesTheStateTheGraderSaw) {
    expectZorviGivesWhatTheGraderSaw(std::string("[[case]]\nname = \"four values\"\nmax_steps = 500\n"
                                                 "registers = { R1 = 200, R2 = 4, SP = 240 }\nports = { 5 = 9 }\n"
                                                 "memory = { 200 = [9, 77, 3, 50] }\ninputs = { 3 = [60] }\n") +
                                     kExpect);
}

TEST(Reproduce, ARandomStartIsRepeatedWithItsFlagsAndMemory) {
    const RunResult help = runProgram(ZORVI_BIN, {"--help"});
    if (help.out.find("--flag") == std::string::npos) GTEST_SKIP() << "this zorvi cannot set a flag (--flag F=B)";
    expectZorviGivesWhatTheGraderSaw(std::string("[[case]]\nname = \"random\"\nrandomize = true\nmax_steps = 500\n"
                                                 "registers = { R1 = 150, R2 = 3 }\ninputs = { 3 = [2] }\n") +
                                     kExpect);
}

}  // namespace

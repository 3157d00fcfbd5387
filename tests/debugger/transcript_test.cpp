// Whole transcripts: each tests/debugger/transcripts/NAME.cmd is piped into
// zorviDepurador, and what it prints must be NAME.out byte for byte. The
// same script given with --commands must print the same. The program runs
// on a copy in an empty folder, which must hold nothing else afterwards.
//
// After a deliberate change of the texts, ZORVI_UPDATE_TRANSCRIPTS=1 writes
// the .out files anew (then read every diff before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"

using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::snapshotDir;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

struct Transcript {
    const char* name;                  // NAME.cmd and NAME.out
    const char* folder;                // of the program
    const char* program;
    std::vector<std::string> options;  // before the program
};

constexpr const char* kPrograms = ZORVI_DEBUGGER_PROGRAMS;  // tests/debugger/programs
constexpr const char* kExamples = ZORVI_EXAMPLES_DIR;

const std::vector<Transcript> kTranscripts = {
    {"image_basics", kPrograms, "countdown.bin", {}},
    {"image_calls", kPrograms, "calls.bin", {}},
    {"image_inputs", kPrograms, "io.bin", {}},
    {"unimplemented", kPrograms, "unimplemented.bin", {}},
    {"max_steps", kPrograms, "endless.bin", {"--max-steps", "50"}},
    {"source_countdown", kExamples, "countdown.asm", {}},
    {"source_calls", kExamples, "subroutine.asm", {}},
    {"source_inputs", kPrograms, "io.asm", {}},
    {"source_gdb", kExamples, "subroutine.asm", {}},
    {"landing", kPrograms, "calls.bin", {}},
    {"warnings", kPrograms, "warned.asm", {"--max-steps", "20"}},
    {"max_steps_zero", kPrograms, "countdown.bin", {"--max-steps", "0"}},
    {"max_steps_none", kPrograms, "countdown.bin", {"--max-steps", "none"}},
};

class TranscriptTest : public ::testing::TestWithParam<Transcript> {};

TEST_P(TranscriptTest, PrintsTheWholeExpectedTranscript) {
    const Transcript& t = GetParam();
    const std::string dir = ZORVI_DEBUGGER_TRANSCRIPTS;
    const std::string commands = readFile(dir + "/" + t.name + ".cmd");
    TempDir work;
    const std::string program = readFile(std::string(t.folder) + "/" + t.program);
    writeFile(work.file(t.program), program);
    std::vector<std::string> args = t.options;
    args.push_back(t.program);
    RunOptions piped;
    piped.input = commands;
    const RunResult run = runIn(work, ZORVI_DEBUGGER_BIN, args, piped);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const std::string expectedPath = dir + "/" + t.name + ".out";
    if (std::getenv("ZORVI_UPDATE_TRANSCRIPTS") != nullptr) writeFile(expectedPath, run.out);
    EXPECT_EQ(run.out, readFile(expectedPath));

    // The same script as a file: the same transcript.
    TempDir scripts;
    writeFile(scripts.file("script"), commands);
    std::vector<std::string> withFile = t.options;
    withFile.insert(withFile.end(), {"--commands", scripts.file("script"), t.program});
    const RunResult again = runIn(work, ZORVI_DEBUGGER_BIN, withFile);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, run.out);

    const auto files = snapshotDir(work.path());
    EXPECT_EQ(files.size(), 1u) << "the debugger left files beside the program";
    EXPECT_EQ(files.at(t.program), program);
}

INSTANTIATE_TEST_SUITE_P(Scripts, TranscriptTest, ::testing::ValuesIn(kTranscripts),
                         [](const ::testing::TestParamInfo<Transcript>& info) { return std::string(info.param.name); });

}  // namespace

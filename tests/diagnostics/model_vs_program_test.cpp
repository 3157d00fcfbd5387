// The diagnostics judge each line as the assembler's passes do; here the
// real zorviEnsamblador is run on every fixture and example to hold them to
// it: the intermediate text it writes is the one the model builds, it exits
// with 1 exactly when the diagnostics hold an error, and the line its
// error line names is one that the diagnostics report.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "run_program.h"
#include "source_model.h"
#include "zorvi/diagnostics.h"

namespace {

namespace fs = std::filesystem;
using zorvi::assembler::DiagnoseOptions;
using zorvi::assembler::diagnose;
using zorvi::assembler::hasErrors;

std::vector<std::string> sources() {
    std::vector<std::string> paths;
    for (const char* dir : {"diagnostics", "assembler"})
        for (const fs::directory_entry& e : fs::directory_iterator(testsupport::fixturePath(dir)))
            if (e.path().extension() == ".asm" && e.path().filename() != "tour.debug.asm")
                paths.push_back(e.path().string());
    for (const fs::directory_entry& e : fs::directory_iterator(ZORVI_EXAMPLES_DIR))
        if (e.path().extension() == ".asm") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(DiagnosticsModel, AgreesWithTheAssemblerOnEveryFixture) {
    const std::regex errorLine(R"( \*\*\*\*ERROR  (\d+) )");
    for (const std::string& path : sources()) {
        SCOPED_TRACE(path);
        const std::string source = testsupport::readFile(path);
        testsupport::TempDir dir;
        testsupport::writeFile(dir.file("prog.asm"), source);
        testsupport::RunOptions options;
        options.cwd = dir.path();
        const testsupport::RunResult run = testsupport::runProgram(ZORVI_ASM_BIN, {"prog.asm", "-w"}, options);

        const auto model = zorvi::assembler::diag::buildModel(source);
        EXPECT_EQ(model.intermediateText(), testsupport::readFile(dir.file("debug.asm")));

        const auto diagnostics = diagnose(source);
        EXPECT_EQ(run.status == 1, hasErrors(diagnostics)) << run.out;

        std::smatch m;
        if (!std::regex_search(run.out, m, errorLine)) continue;
        // The number is the pass's count of reads less one.
        const std::size_t read = std::stoul(m[1]);
        ASSERT_LT(read, model.reads.size());
        DiagnoseOptions seed;
        seed.seedErrorLine = model.reads[read].piece + 1;
        EXPECT_EQ(diagnose(source, seed).size(), diagnostics.size())
            << "the line the assembler rejects has no error of its own";
    }
}

}  // namespace

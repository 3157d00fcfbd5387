// The whole run called in process, as a fuzzer calls it: every fresh state is
// a fresh disassembly, whatever ran before it in the same process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "run_program.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

struct InProcessRun {
    int status;
    std::string out;
};

InProcessRun disassemble(const std::string& image, const std::string& listing) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    EXPECT_NE(out, nullptr);
    zorvi::DisassemblerState state;
    state.out = out;
    const char* argv[] = {"tralvo", image.c_str(), "-pt", "-o", listing.c_str()};
    const int status = zorvi::runDisassembler(state, 5, argv);
    std::fclose(out);
    InProcessRun run{status, std::string(buffer, size)};
    std::free(buffer);
    return run;
}

TEST(RunInProcess, FreshStatesAreIndependentRuns) {
    TempDir dir;
    // Targets 4 and 2; the walk stops at code 80 at address 4.
    writeFile(dir.file("stops.bin"), std::string("\xc1\x04\xc2\x02\x50", 5));
    writeFile(dir.file("loop.bin"), std::string("\xb0\xaa", 2));
    const std::string listing = dir.file("out.asm");

    const InProcessRun first = disassemble(dir.file("stops.bin"), listing);
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(readFile(listing), "        JMP 004\n/DIREC_002\n        JZ 002\n/DIREC_004\n");

    // Neither the targets, the listing left open by the stopped walk, nor the
    // status of the first run reach the second.
    const std::string header =
        "\nDesamblador zorvi V3_5\n=======================\nCargando fichero " + dir.file("loop.bin") + " \n\n";
    for (int repeat = 0; repeat < 2; ++repeat) {
        const InProcessRun run = disassemble(dir.file("loop.bin"), listing);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, header + "000  176   \tINC R0\n001  170   \tSTOP\nEnsamblado en fichero " + listing + "\n\n");
        EXPECT_EQ(readFile(listing), "        INC R0\n        STOP\n        END\n\n");
    }
}

}  // namespace

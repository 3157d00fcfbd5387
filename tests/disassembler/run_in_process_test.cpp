// The whole run called in process, as a fuzzer calls it: every fresh state is
// a fresh disassembly, whatever ran before it in the same process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "run_program.h"
#include "zorvi/disassembler.h"

using testsupport::fixturePath;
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
    zorvi::disassembler::DisassemblerState state;
    state.out = out;
    const char* argv[] = {"tralvo", image.c_str(), "-pt", "-o", listing.c_str()};
    const int status = zorvi::disassembler::runDisassembler(state, 5, argv);
    EXPECT_EQ(state.pfasm, nullptr) << "the listing was left open";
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

TEST(RunInProcess, LoaderFillsWhatAShortFileLacksWith255) {
    TempDir dir;
    const std::string name = dir.file("in.bin");
    std::string bytes300;
    for (int i = 0; i < 300; ++i) bytes300 += static_cast<char>(i % 7);
    for (const std::size_t size : {0u, 2u, 255u, 256u, 300u}) {
        SCOPED_TRACE(size);
        writeFile(name, bytes300.substr(0, size));
        std::FILE* out = std::fopen("/dev/null", "w");
        ASSERT_NE(out, nullptr);
        zorvi::disassembler::DisassemblerState state;
        state.out = out;
        EXPECT_EQ(zorvi::disassembler::loadCodigo(state, name.c_str()), 0);
        std::fclose(out);
        for (std::size_t a = 0; a < 256; ++a) {
            const int want = a < size ? static_cast<int>(a % 7) : 255;
            ASSERT_EQ(state.codigo[a], want) << "address " << a;
        }
    }
}

// The driver writes what the pure walk gives: the listing file, the -pt
// console lines between the empty line that opens pass 1 and the closing
// message, and the exit status.
TEST(RunInProcess, DriverWritesThePureWalksListing) {
    for (const char* name : {"tour.bin", "jump_loop.bin", "unknown_code.bin", "short_image.bin", "wrap_255.bin",
                             "targets_128.bin"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string bytes = readFile(fixturePath(std::string("disassembler/") + name));
        std::uint8_t image[256];
        for (std::size_t a = 0; a < 256; ++a) image[a] = a < bytes.size() ? static_cast<std::uint8_t>(bytes[a]) : 255;
        const zorvi::disassembler::Listing want = zorvi::disassembler::disassembleImage(image);

        writeFile(dir.file("in.bin"), bytes);
        const InProcessRun run = disassemble(dir.file("in.bin"), dir.file("out.asm"));
        EXPECT_EQ(readFile(dir.file("out.asm")), want.file);
        const std::string header = "\nDesamblador zorvi V3_5\n=======================\nCargando fichero " +
                                   dir.file("in.bin") + " \n\n";
        std::string tail = "Ensamblado en fichero " + dir.file("out.asm") + "\n\n";
        if (!want.complete) {
            char line[64];
            std::snprintf(line, sizeof line, "ERROR codigo %03u no implementado en direccion %03d\n\n",
                          unsigned{want.unknownCode}, want.unknownAddress);
            tail = line;
        }
        EXPECT_EQ(run.out, header + want.console + tail);
        EXPECT_EQ(run.status, want.complete ? 0 : 1);
    }
}

}  // namespace

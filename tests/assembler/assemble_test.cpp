// The public core, assemble(): the console text byte for byte as the
// program prints it, and the maps from intermediate lines, symbols, listing
// entries and the error back to the source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

using testsupport::fixturePath;
using testsupport::readFile;
using zorvi::assembler::AssembleOptions;
using zorvi::assembler::AssembleResult;
using zorvi::assembler::assemble;

namespace {

const std::string kBanner = "\nEnsamblador zorvi V3_4\n=======================\n";

TEST(Assemble, ConsoleAndIntermediateAreThoseOfTheProgram) {
    const std::string source = readFile(fixturePath("assembler/tour.asm"));
    AssembleOptions options;
    options.tipePrint = true;
    options.tipePrepo = true;
    const AssembleResult r = assemble(source, options);
    EXPECT_EQ(r.status, zorvi::exit_status::kOk);
    EXPECT_EQ(r.intermediate, readFile(fixturePath("assembler/tour.debug.asm")));

    // The program adds the banner before, and the image's name and bytes
    // ("-pb") after.
    std::string bytes;
    // Each byte in decimal with a comma after it, the last one too: 193 and 0 give "193,0,".
    for (std::uint8_t b : r.image) bytes += std::to_string(b) + ",";
    EXPECT_EQ(kBanner + r.console + "Salvando codigo en fichero file.bin\n" + bytes + "\n",
              readFile(fixturePath("assembler/tour_all_options.out")));
    // preprocessorEnd is the offset in console at which the closing line of the preprocessor
    // begins, so a caller can split the text there.
    EXPECT_EQ(r.console.find("--- Fin preprocesador ---\n"), r.preprocessorEnd);

    // Nothing carries over from one call to the next.
    const AssembleResult again = assemble(source, options);
    EXPECT_EQ(again.console, r.console);
    EXPECT_EQ(again.image, r.image);
}

TEST(Assemble, EverythingMapsBackToTheSourceLine) {
    const std::string source =
        "/ map\n"                                          // 1
        "/" + std::string(98, 'c') + "/ rest\n" +          // 2: two pieces
        "$max 10\n"                                        // 3
        "#top\n"                                           // 4
        "\tmov $max,r0\r\n"                                // 5
        "\n"                                               // 6
        "  jmp #top\n"                                     // 7
        "  jnz #gone\n"                                    // 8
        "  end\n";                                         // 9
    const AssembleResult r = assemble(source, AssembleOptions{});
    EXPECT_EQ(r.status, zorvi::exit_status::kAssemblyError);
    EXPECT_EQ(r.sourceLineOf, (std::vector<int>{1, 2, 2, 3, 4, 5, 6, 7, 8, 9}));

    ASSERT_EQ(r.symbols.size(), 2u);
    EXPECT_EQ(r.symbols[0].nombre, "$MAX");
    EXPECT_EQ(r.symbols[0].valor, 10);
    EXPECT_EQ(r.symbols[0].intermediateLine, 4);
    EXPECT_EQ(r.symbols[0].sourceLine, 3);
    EXPECT_EQ(r.symbols[1].nombre, "#TOP");
    // No instruction stands before #top, so its address is 0.
    EXPECT_EQ(r.symbols[1].valor, 0);
    EXPECT_EQ(r.symbols[1].sourceLine, 4);

    // The second pass stopped at the undefined label, after two instructions.
    ASSERT_EQ(r.listing.size(), 2u);
    EXPECT_EQ(r.listing[0].address, 0);
    EXPECT_EQ(r.listing[0].size, 2);
    EXPECT_EQ(r.listing[0].intermediateLine, 6);
    EXPECT_EQ(r.listing[0].sourceLine, 5);
    // The first instruction takes addresses 0 and 1, its code and its operand, so the jump starts
    // at 2.
    EXPECT_EQ(r.listing[1].address, 2);
    EXPECT_EQ(r.listing[1].intermediateLine, 8);
    EXPECT_EQ(r.listing[1].sourceLine, 7);
    EXPECT_EQ(r.errorLine, 9);
    EXPECT_EQ(r.errorSourceLine, 8);
    // The error text has its own count: the pass reads the 99-character line in two pieces, which
    // makes this the tenth piece, and it prints the count less one. That it equals errorLine here
    // is chance.
    EXPECT_NE(r.console.find(" ****ERROR  009  JNZ N#GONE\n"), std::string::npos) << r.console;
}

TEST(Assemble, AFailingFirstPassLeavesItsOwnListing) {
    const AssembleResult r = assemble("  inc r0\n  jump 5\n  inc r1\n", AssembleOptions{});
    EXPECT_EQ(r.status, zorvi::exit_status::kAssemblyError);
    // Only the instruction before the unknown mnemonic is listed; the second pass did not run, so
    // the entry comes from the first.
    ASSERT_EQ(r.listing.size(), 1u);
    EXPECT_EQ(r.listing[0].size, 1);
    EXPECT_EQ(r.listing[0].sourceLine, 1);
    EXPECT_EQ(r.errorLine, 2);
    EXPECT_EQ(r.errorSourceLine, 2);

    const AssembleResult good = assemble("  inc r0\n  end\n", AssembleOptions{});
    EXPECT_EQ(good.status, zorvi::exit_status::kOk);
    // Lines count from 1, so 0 means no error.
    EXPECT_EQ(good.errorLine, 0);
    EXPECT_EQ(good.errorSourceLine, 0);
}

}  // namespace

// The pure walk: disassembleAt on one instruction, disassembleImage on a
// whole image. Images are 256 bytes, zero wherever a case puts nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "zorvi/disassembler.h"

using zorvi::disassembler::disassembleAt;
using zorvi::disassembler::disassembleImage;
using zorvi::disassembler::Listing;
using zorvi::disassembler::WalkLine;

namespace {

using Image = std::array<std::uint8_t, 256>;

// An all-zero image with the given bytes from `start` on (wrapping past 255).
Image imageWith(int start, std::initializer_list<int> bytes) {
    // Zero is itself a code, MOV R0,R0, so the bytes a case leaves alone are valid instructions
    // and not gaps. A case that wants the walk to end needs a STOP (170) or an unknown code.
    Image image{};
    int a = start;
    // The remainder makes a two-byte instruction at the end possible: start 255 with {193, 208}
    // puts 193 at address 255 and 208 at address 0.
    for (int b : bytes) image[static_cast<std::size_t>(a++ % 256)] = static_cast<std::uint8_t>(b);
    return image;
}

// One image and address, then the expected value of each WalkLine field. For an unknown code the
// size and next are 0 and both texts are empty, but code and operand still report the bytes found
// there.
struct AtCase {
    const char* what;
    Image image;
    int address;
    bool known;
    int code;
    // The byte after the code, reported even if the instruction does not use it: 176 followed by 9
    // gives operand 9 with size 1.
    int operand;
    int size;
    // Address plus size, but at most 256: at address 255 a one-byte and a two-byte instruction
    // both give 256, where 255 + 2 would be 257. The value 256 means past the end and is not
    // wrapped to 0.
    int next;
    bool stops;
    bool isJump;
    const char* console;
    const char* source;
};

TEST(DisassembleAt, OneInstruction) {
    const AtCase cases[] = {
        {"one-byte", imageWith(3, {176, 9}), 3, true, 176, 9, 1, 4, false, false, "003  176   \tINC R0",
         "        INC R0"},
        {"STOP ends the walk", imageWith(2, {170}), 2, true, 170, 0, 1, 3, true, false, "002  170   \tSTOP",
         "        STOP"},
        {"operand after a space", imageWith(0, {208, 5}), 0, true, 208, 5, 2, 2, false, false,
         "000  208 005\tMOV 005,R0", "        MOV 005,R0"},
        {"operand as source address", imageWith(20, {212, 7}), 20, true, 212, 7, 2, 22, false, false,
         "020  212 007\tMOV (007),R0", "        MOV (007),R0"},
        {"operand as destination address", imageWith(40, {216, 7}), 40, true, 216, 7, 2, 42, false, false,
         "040  216 007\tMOV R0,(007)", "        MOV R0,(007)"},
        {"compare with a value", imageWith(100, {207, 12}), 100, true, 207, 12, 2, 102, false, false,
         "100  207 012\tCMP 012", "        CMP 012"},
        {"operand 255", imageWith(7, {206, 255}), 7, true, 206, 255, 2, 9, false, false,
         "007  206 255\tOUT 255", "        OUT 255"},
        {"a call is a jump", imageWith(10, {192, 200}), 10, true, 192, 200, 2, 12, false, true,
         "010  192 200\tCALL 200", "        CALL 200"},
        {"the last jump code", imageWith(10, {199, 0}), 10, true, 199, 0, 2, 12, false, true,
         "010  199 000\tJNS 000", "        JNS 000"},
        {"two-byte code at 255 takes its operand from address 0", imageWith(255, {193, 208}), 255, true, 193,
         208, 2, 256, false, true, "255  193 208\tJMP 208", "        JMP 208"},
        {"one-byte code at 255", imageWith(255, {169, 33}), 255, true, 169, 33, 1, 256, false, false,
         "255  169   \tNOP", "        NOP"},
        {"one-byte gap in the table", imageWith(4, {80, 1}), 4, false, 80, 1, 0, 0, false, false, "", ""},
        {"code 255", imageWith(3, {255, 255}), 3, false, 255, 255, 0, 0, false, false, "", ""},
        {"two-byte code past the table", imageWith(0, {221, 5}), 0, false, 221, 5, 0, 0, false, false, "", ""},
    };
    for (const AtCase& c : cases) {
        SCOPED_TRACE(c.what);
        const WalkLine w = disassembleAt(c.image.data(), c.address);
        EXPECT_EQ(w.known, c.known);
        EXPECT_EQ(w.address, c.address);
        EXPECT_EQ(w.code, c.code);
        EXPECT_EQ(w.operand, c.operand);
        EXPECT_EQ(w.size, c.size);
        EXPECT_EQ(w.next, c.next);
        EXPECT_EQ(w.stops, c.stops);
        EXPECT_EQ(w.isJump, c.isJump);
        // The expected texts are C strings, so EXPECT_STREQ is needed to compare their characters;
        // EXPECT_EQ would compare pointers.
        EXPECT_STREQ(w.console, c.console);
        EXPECT_STREQ(w.source, c.source);
    }
}

std::string repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// One image and the two listings expected from it. The file text can be assembled again: it has no
// addresses and, if the walk is complete, closes with END and an empty line. The console text has
// the addresses and bytes but no END.
struct ImageCase {
    const char* what;
    Image image;
    std::string file;
    std::string console;
    // True also for an image without STOP, where the walk runs through address 255; false in the
    // cases that meet an unknown code.
    bool complete;
    // -1 if the walk met no unknown code. 0 cannot serve for that, because an unknown code may
    // stand at address 0, as one case has it.
    int unknownAddress;
    int unknownCode;
};

TEST(DisassembleImage, WholeListing) {
    // Address 0 holds 169, so the jump at 255 reads as JMP 169. Its target line must appear long
    // before the jump itself: 169 NOPs, /DIREC_169, 86 more NOPs for addresses 169 to 254, then
    // the jump.
    Image nops{};
    nops.fill(169);
    nops[255] = 193;  // JMP with its operand from address 0, a NOP: address 169 is no target line
    Image full{};    // 256 x MOV R0,R0, no STOP
    // A target line stands before its instruction even when the jump comes later in the image, as
    // in the loop back to 0, so the targets have to be known before the first line is written.
    // Three jumps to one address give three equal lines.
    const ImageCase cases[] = {
        {"a loop", imageWith(0, {208, 5, 193, 0, 170}),
         "/DIREC_000\n        MOV 005,R0\n        JMP 000\n        STOP\n        END\n\n",
         "/DIREC_000\n000  208 005\tMOV 005,R0\n002  193 000\tJMP 000\n004  170   \tSTOP\n", true, -1, 0},
        {"one target line per jump", imageWith(0, {193, 6, 194, 6, 195, 6, 170}),
         "        JMP 006\n        JZ 006\n        JNZ 006\n/DIREC_006\n/DIREC_006\n/DIREC_006\n        STOP\n"
         "        END\n\n",
         "000  193 006\tJMP 006\n002  194 006\tJZ 006\n004  195 006\tJNZ 006\n/DIREC_006\n/DIREC_006\n"
         "/DIREC_006\n006  170   \tSTOP\n",
         true, -1, 0},
        {"targets the walk never stands on: an operand byte, after STOP", imageWith(0, {193, 1, 194, 5, 170, 0}),
         "        JMP 001\n        JZ 005\n        STOP\n        END\n\n",
         "000  193 001\tJMP 001\n002  194 005\tJZ 005\n004  170   \tSTOP\n", true, -1, 0},
        {"a target after the jump, and a call", imageWith(0, {192, 4, 176, 176, 168, 170}),
         "        CALL 004\n        INC R0\n        INC R0\n/DIREC_004\n        RET\n        STOP\n        END\n\n",
         "000  192 004\tCALL 004\n002  176   \tINC R0\n003  176   \tINC R0\n/DIREC_004\n004  168   \tRET\n"
         "005  170   \tSTOP\n",
         true, -1, 0},
        {"unknown code: its target lines, then nothing", imageWith(0, {193, 4, 176, 176, 80, 170}),
         "        JMP 004\n        INC R0\n        INC R0\n/DIREC_004\n",
         "000  193 004\tJMP 004\n002  176   \tINC R0\n003  176   \tINC R0\n/DIREC_004\n", false, 4, 80},
        {"unknown code at address 0", imageWith(0, {255}), "", "", false, 0, 255},
        {"no STOP: every address to 255, then END", full, repeat("        MOV R0,R0\n", 256) + "        END\n\n",
         [] {
             std::string console;
             char line[32];
             // Each zero byte is one instruction of its own, so there is a line for each of the
             // 256 addresses.
             for (int a = 0; a < 256; ++a) {
                 std::snprintf(line, sizeof line, "%03d  000   \tMOV R0,R0\n", a);
                 console += line;
             }
             return console;
         }(),
         true, -1, 0},
        {"a jump at 255 targets what address 0 holds", nops,
         repeat("        NOP\n", 169) + "/DIREC_169\n" + repeat("        NOP\n", 86) + "        JMP 169\n" +
             "        END\n\n",
         [] {
             std::string console;
             char line[32];
             // Stops at 254, because address 255 holds the jump, whose line is added on return.
             for (int a = 0; a < 255; ++a) {
                 if (a == 169) console += "/DIREC_169\n";
                 std::snprintf(line, sizeof line, "%03d  169   \tNOP\n", a);
                 console += line;
             }
             return console + "255  193 169\tJMP 169\n";
         }(),
         true, -1, 0},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Listing listing = disassembleImage(c.image.data());
        EXPECT_EQ(listing.file, c.file);
        EXPECT_EQ(listing.console, c.console);
        EXPECT_EQ(listing.complete, c.complete);
        EXPECT_EQ(listing.unknownAddress, c.unknownAddress);
        EXPECT_EQ(listing.unknownCode, c.unknownCode);
    }
}

TEST(DisassembleImage, EveryTargetOf128JumpsIsKept) {
    // 128 jumps fill the image; jump k targets address 254 - 2k, so every
    // instruction is a target, the first one of the jump at 254.
    Image image{};
    // The first jump, at 0, targets 254 and the last, at 254, targets 0. Targets are always even,
    // so none falls on an operand byte, and no two are alike: each instruction gets exactly one
    // target line.
    for (int k = 0; k < 128; ++k) {
        image[static_cast<std::size_t>(2 * k)] = 193;
        image[static_cast<std::size_t>(2 * k + 1)] = static_cast<std::uint8_t>(254 - 2 * k);
    }
    std::string want;
    char line[48];
    for (int k = 0; k < 128; ++k) {
        // Target line and instruction are written together, about 28 bytes with the final zero,
        // which the 48-byte buffer holds.
        std::snprintf(line, sizeof line, "/DIREC_%03d\n        JMP %03d\n", 2 * k, 254 - 2 * k);
        want += line;
    }
    const Listing listing = disassembleImage(image.data());
    // There is no STOP here; the walk is complete because the last jump takes it to 256.
    EXPECT_TRUE(listing.complete);
    EXPECT_EQ(listing.file, want + "        END\n\n");
}

}  // namespace

// The disassembler core for front ends: from a memory image to the lines of
// its listing, one instruction at a time, with no file and no console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "instruction_set.h"

namespace zorvi::disassembler {

constexpr int kImageSize = 256;
// Room for a line of either form (at most 99 characters and a terminator).
constexpr std::size_t kLineRoom = 100;

// One instruction of the walk.
struct WalkLine {
    bool known = false;        // false: the code at `address` is no instruction; nothing else is filled
    std::uint8_t address = 0;
    std::uint8_t code = 0;
    std::uint8_t operand = 0;  // the byte after the code (the byte at 0 for address 255)
    int size = 0;              // 1 or 2
    int next = 0;              // address of the next instruction; 256 when the walk has passed 255
    bool stops = false;        // STOP: the walk ends after this line
    bool isJump = false;       // CALL or a jump: `operand` is a code address
    // "AAA  CCC OOO\tTEMPLATE": address, code, operand byte (three spaces for
    // a one-byte code), a tab and the filled-in template, as -pt shows it.
    char console[kLineRoom] = {};
    // Eight spaces and the filled-in template, as the listing file holds it.
    char source[kLineRoom] = {};
};

// The instruction at `address` (0 to 255) of the 256-byte image.
WalkLine disassembleAt(const std::uint8_t* image, int address);

// A whole listing, as tralvo writes it: the target comment lines
// ("/DIREC_nnn", one per jump or call that targets the address) before each
// instruction, the instruction lines, and "        END\n\n" after a walk
// that ended at STOP or after address 255.
struct Listing {
    std::string file;     // the listing file's text
    std::string console;  // what -pt shows: the same lines in console form
    bool complete = false;      // false: the walk met a code that is no instruction
    int unknownAddress = -1;    // where, when not complete
    std::uint8_t unknownCode = 0;
};
Listing disassembleImage(const std::uint8_t* image);

}  // namespace zorvi::disassembler

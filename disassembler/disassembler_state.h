// Everything one disassembly needs. A fresh DisassemblerState is a run that
// has not started: empty image, default listing name, no targets. Nothing of
// a run lives outside it, so a test can make as many fresh runs in one
// process as it likes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "symbol_entry.h"
#include "zorvi/disassembler.h"

namespace zorvi::disassembler {

// A jump or call takes two bytes, so a walk from address 0 meets at most 128
// of them; every one of their targets is kept.
constexpr int kMaxTargets = kImageSize / 2;

struct DisassemblerState {
    std::uint8_t codigo[kImageSize] = {};  // the image; byte i is address i
    // Name of the listing file: a default text or a word of the command line,
    // which outlives the run, so names of any length need no copy.
    const char* fileOut = "file.asm";
    int tipePrint = 0;                        // 1 with "-pt": pass 1 also lists on the console
    SymbolEntry variables[kMaxTargets] = {};  // jump and call targets; only `valor` is used
    int nvariables = 0;                       // entries of `variables` in use
    char lineaE[kLineRoom] = {};              // console form of the current line
    char lineaEe[kLineRoom] = {};             // file form of the current line

    std::FILE* out = nullptr;    // console; stdout in the program
    std::FILE* pfasm = nullptr;  // the listing file while pass 1 has it open
    bool listingFailed = false;  // a write to the listing file (or its close) failed

    // Device and inode of the loaded image, to refuse a listing that would
    // overwrite it.
    dev_t imageDevice = 0;
    ino_t imageInode = 0;
};

}  // namespace zorvi::disassembler

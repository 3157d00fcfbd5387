// What the page's machine view asks of the instruction table: the
// instruction at an address of the machine's memory, decoded by the
// disassembler core.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zorvi/disassembler.h"

// The text buffer that machine.cpp hands to the page.
void zorviWebSetText(const char* bytes, std::size_t len);

extern "C" {

// Decodes the instruction at `address` of the 256 bytes at `memory` (the
// machine view's memory) into the text buffer, as the listing writes it
// without its indent: "DEC R1", "JMP 6". Returns its size in bytes, or 0
// when the code there is no instruction (the text is then empty).
EMSCRIPTEN_KEEPALIVE int zw_decode(const std::uint8_t* memory, int address) {
    if (memory == nullptr || address < 0 || address > 255) {
        zorviWebSetText("", 0);
        return 0;
    }
    const zorvi::disassembler::WalkLine line = zorvi::disassembler::disassembleAt(memory, address);
    if (!line.known) {
        zorviWebSetText("", 0);
        return 0;
    }
    const char* text = line.source;
    while (*text == ' ') ++text;
    std::size_t len = std::strlen(text);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == ' ')) --len;
    zorviWebSetText(text, len);
    return line.size;
}

}  // extern "C"

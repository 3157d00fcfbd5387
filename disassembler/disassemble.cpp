// The walk over an image as pure functions: code bytes in, listing lines
// out. The tralvo driver, the tests and the fuzzer all walk with these.
#include <cstdio>
#include <cstring>

#include "line_text.h"
#include "zorvi/disassembler.h"

namespace zorvi::disassembler {

namespace {

// A template marks its operand either as " N" or as "(N)"; the first form
// takes a space and three digits, the second three digits in parentheses.
void fillOperand(char* line, unsigned operand) {
    char text[8];
    std::snprintf(text, sizeof text, " %03u", operand);
    if (changeSrt(line, " N", text)) return;
    std::snprintf(text, sizeof text, "(%03u)", operand);
    changeSrt(line, "(N)", text);
}

void appendTargets(std::string& file, std::string& console, const int* targets, int count, int address) {
    char line[24];
    std::snprintf(line, sizeof line, "/DIREC_%03d\n", address);
    // One line per jump: a target reached by three jumps gets three lines.
    for (int i = 0; i < count; ++i) {
        if (targets[i] != address) continue;
        file += line;
        console += line;
    }
}

}  // namespace

WalkLine disassembleAt(const std::uint8_t* image, int address) {
    WalkLine w;
    const unsigned a = static_cast<unsigned>(address) % kImageSize;
    w.address = static_cast<std::uint8_t>(a);
    w.code = image[a];
    // The operand of address 255 is the byte at address 0, as the processor
    // fetches it.
    w.operand = image[(a + 1) % kImageSize];
    const CodeInfo& info = codeInfo(w.code);
    if (!info.isInstruction) return w;
    w.known = true;
    w.size = info.size;
    // A two-byte code at 255 takes its operand from address 0, yet the walk
    // ends there: no address follows 255.
    w.next = static_cast<int>(a) + info.size < kImageSize ? static_cast<int>(a) + info.size : kImageSize;
    w.stops = w.code == kCodeStop;
    w.isJump = info.operandIsCodeAddress;
    if (info.size == 1) {
        std::snprintf(w.console, sizeof w.console, "%03u  %03u   \t%s", a, unsigned{w.code}, info.sourceTemplate);
    } else {
        std::snprintf(w.console, sizeof w.console, "%03u  %03u %03u\t%s", a, unsigned{w.code}, unsigned{w.operand},
                      info.sourceTemplate);
    }
    std::snprintf(w.source, sizeof w.source, "        %s", info.sourceTemplate);
    if (info.size == 2) {
        fillOperand(w.console, w.operand);
        fillOperand(w.source, w.operand);
    }
    return w;
}

Listing disassembleImage(const std::uint8_t* image) {
    // A jump takes two bytes, so a walk meets at most 128 of them.
    int targets[kImageSize / 2];
    int count = 0;
    for (int a = 0; a < kImageSize;) {
        const WalkLine w = disassembleAt(image, a);
        if (!w.known) break;
        if (w.isJump && count < kImageSize / 2) targets[count++] = w.operand;
        if (w.stops) break;
        a = w.next;
    }
    Listing listing;
    for (int a = 0; a < kImageSize;) {
        appendTargets(listing.file, listing.console, targets, count, a);
        const WalkLine w = disassembleAt(image, a);
        if (!w.known) {
            listing.unknownAddress = a;
            listing.unknownCode = w.code;
            return listing;
        }
        listing.console += w.console;
        listing.console += '\n';
        listing.file += w.source;
        listing.file += '\n';
        if (w.stops) break;
        a = w.next;
    }
    listing.file += "        END\n\n";
    listing.complete = true;
    return listing;
}

}  // namespace zorvi::disassembler

// The walk over an image as pure functions: code bytes in, listing lines
// out. The tralvo driver, the tests and the fuzzer all walk with these.
#include <array>
#include <cstring>

#include "zorvi/disassembler.h"

namespace zorvi::disassembler {

namespace {

// How a code's template is written: its length, and where its operand
// marker N stands (the N of the first " N", else of the first "(N)"; -1 for
// a one-byte code). Worked out once from the instruction set.
struct TemplateLayout {
    std::uint8_t length = 0;
    std::int8_t mark = -1;
};

constexpr std::array<TemplateLayout, 256> makeLayouts() {
    std::array<TemplateLayout, 256> layouts{};
    for (const InstructionRow& row : kInstructionRows) {
        const char* t = row.sourceTemplate;
        int n = 0;
        while (t[n] != '\0') ++n;
        int mark = -1;
        if (row.code >= kFirstTwoByteCode) {
            for (int i = 0; i + 1 < n && mark < 0; ++i) {
                if (t[i] == ' ' && t[i + 1] == 'N') mark = i + 1;
            }
            for (int i = 0; i + 2 < n && mark < 0; ++i) {
                if (t[i] == '(' && t[i + 1] == 'N' && t[i + 2] == ')') mark = i + 1;
            }
        }
        layouts[row.code].length = static_cast<std::uint8_t>(n);
        layouts[row.code].mark = static_cast<std::int8_t>(mark);
    }
    return layouts;
}

constexpr std::array<TemplateLayout, 256> kLayouts = makeLayouts();

constexpr bool everyOperandMarked() {
    for (const InstructionRow& row : kInstructionRows) {
        if (row.code >= kFirstTwoByteCode && kLayouts[row.code].mark < 0) return false;
    }
    return true;
}
static_assert(everyOperandMarked(), "every two-byte template marks its operand as \" N\" or \"(N)\"");

constexpr std::size_t longestTemplate() {
    std::size_t longest = 0;
    for (const InstructionRow& row : kInstructionRows) {
        if (kLayouts[row.code].length > longest) longest = kLayouts[row.code].length;
    }
    return longest;
}
// A line is at most the 13 characters in front of the template, the
// template and the 2 that filling in an operand adds, and its terminator.
static_assert(13 + longestTemplate() + 2 < kLineRoom, "a listing line must fit its buffer");

// Three decimal digits with leading zeros, as "%03u" writes 0 to 255.
char* putNumber(char* p, unsigned value) {
    p[0] = static_cast<char>('0' + value / 100);
    p[1] = static_cast<char>('0' + value / 10 % 10);
    p[2] = static_cast<char>('0' + value % 10);
    return p + 3;
}

// Writes the code's template, its operand filled in: the N of " N" becomes
// three digits after the space, the N of "(N)" three digits in parentheses.
// The callers' buffers have room for any line (see above).
void putTemplate(char* p, const CodeInfo& info, const TemplateLayout& layout, unsigned operand) {
    if (layout.mark < 0) {
        std::memcpy(p, info.sourceTemplate, layout.length);
        return;
    }
    const auto mark = static_cast<std::size_t>(layout.mark);
    std::memcpy(p, info.sourceTemplate, mark);
    putNumber(p + mark, operand);
    std::memcpy(p + mark + 3, info.sourceTemplate + mark + 1, layout.length - mark - 1);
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
    // "AAA  CCC OOO\t", the operand three spaces for a one-byte code; the
    // buffers are all zero, so every line ends where its template does.
    char* p = putNumber(w.console, a);
    std::memcpy(p, "  ", 2);
    p = putNumber(p + 2, w.code);
    if (info.size == 2) {
        *p = ' ';
        p = putNumber(p + 1, w.operand);
    } else {
        std::memcpy(p, "   ", 3);
        p += 3;
    }
    *p++ = '\t';
    const TemplateLayout& layout = kLayouts[w.code];
    putTemplate(p, info, layout, w.operand);
    std::memcpy(w.source, "        ", 8);
    putTemplate(w.source + 8, info, layout, w.operand);
    return w;
}

Listing disassembleImage(const std::uint8_t* image) {
    // How many calls and jumps on the walk target each address; a target
    // reached by three jumps gets three comment lines.
    std::uint8_t jumpsTo[kImageSize] = {};
    for (int a = 0; a < kImageSize;) {
        const WalkLine w = disassembleAt(image, a);
        if (!w.known) break;
        // A jump takes two bytes, so no address is targeted more than 128 times.
        if (w.isJump) ++jumpsTo[w.operand];
        if (w.stops) break;
        a = w.next;
    }
    Listing listing;
    for (int a = 0; a < kImageSize;) {
        char line[] = "/DIREC_AAA\n";
        putNumber(line + 7, static_cast<unsigned>(a));
        for (int k = 0; k < jumpsTo[a]; ++k) {
            listing.file.append(line, sizeof line - 1);
            listing.console.append(line, sizeof line - 1);
        }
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

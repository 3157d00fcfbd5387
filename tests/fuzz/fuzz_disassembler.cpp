// The disassembler's pure walk on an image of any length, all in memory.
// The image is read as tralvo's loader reads a file: its first 256 bytes,
// 255 wherever the input is shorter. disassembleImage must agree with a
// walk of disassembleAt calls, its console form must say what its file form
// says, and the listing must assemble back to the image's bytes on every
// address the walk covered and to 0 after them.
//
// That last check is made in two ways. Every instruction line of the
// listing must assemble, alone, to its instruction's bytes: the assembler
// core is asked once per code and operand byte, and the answer is kept.
// The whole listing goes through the assembler for one input in four
// (chosen by a hash of the image, so a finding reproduces): assembled every
// time, the whole listing held the target just under 10,000 executions a
// second on one core.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "instruction_set.h"
#include "reassemble.h"
#include "zorvi/disassembler.h"

using fuzzsupport::fuzzFail;
using zorvi::disassembler::disassembleAt;
using zorvi::disassembler::disassembleImage;
using zorvi::disassembler::kImageSize;
using zorvi::disassembler::Listing;
using zorvi::disassembler::WalkLine;

namespace {

constexpr char kEnd[] = "        END\n\n";

// Whether the line of this code and operand byte has been found to assemble,
// alone, to exactly its bytes. One-byte codes are kept under operand 0.
bool lineChecked[kImageSize][kImageSize];

void checkLineAssembles(const WalkLine& w) {
    const int operand = w.size == 2 ? w.operand : 0;
    bool& checked = lineChecked[w.code][operand];
    if (checked) return;
    const std::string bytes = reassemble(std::string(w.source) + "\n");
    if (bytes.size() != kImageSize) fuzzFail("a listing line does not assemble");
    for (int a = 0; a < kImageSize; ++a) {
        const int want = a == 0 ? w.code : a == 1 && w.size == 2 ? w.operand : 0;
        if (static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(a)]) != want)
            fuzzFail("a listing line assembles to other bytes");
    }
    checked = true;
}

// FNV-1a of the image: which inputs get the whole assembly.
bool wholeAssembly(const std::uint8_t* image) {
    std::uint32_t hash = 2166136261u;
    for (int a = 0; a < kImageSize; ++a) hash = (hash ^ image[a]) * 16777619u;
    return hash % 4 == 0;
}

// "%03u" without the cost of a formatted print.
void putNumber(char* p, unsigned value) {
    p[0] = static_cast<char>('0' + value / 100);
    p[1] = static_cast<char>('0' + value / 10 % 10);
    p[2] = static_cast<char>('0' + value % 10);
}

// Every console line is the file line of the same instruction with the
// address, the code and the operand byte in front; target lines are the same
// in both forms.
void checkConsoleMatchesFile(const WalkLine& w, const std::uint8_t* image) {
    // "AAA  CCC OOO\t", or "AAA  CCC   \t" for a one-byte code.
    char head[] = "AAA  CCC OOO\t";
    putNumber(head, w.address);
    putNumber(head + 5, w.code);
    std::size_t headLen = sizeof head - 1;
    if (w.size == 2) {
        putNumber(head + 9, w.operand);
    } else {
        std::memcpy(head + 8, "   \t", 4);
        headLen = 12;
    }
    if (std::memcmp(w.console, head, headLen) != 0) fuzzFail("console line does not begin with address and code");
    if (std::memcmp(w.source, "        ", 8) != 0) fuzzFail("file line is not indented by eight spaces");
    if (std::strcmp(w.console + headLen, w.source + 8) != 0) fuzzFail("console and file lines differ");
    if (w.code != image[w.address]) fuzzFail("walk line names another code than the image holds");
    if (w.operand != image[(w.address + 1) % kImageSize]) fuzzFail("walk line names another operand byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t image[kImageSize];
    std::memset(image, 255, sizeof image);
    std::memcpy(image, data, size < sizeof image ? size : sizeof image);

    const Listing listing = disassembleImage(image);

    // The same listing from one disassembleAt call per instruction.
    int targets[kImageSize / 2];
    int count = 0;
    bool operandPastEnd = false;  // a two-byte instruction at 255
    for (int a = 0; a < kImageSize;) {
        const WalkLine w = disassembleAt(image, a);
        if (!w.known) break;
        const int next = a + w.size < kImageSize ? a + w.size : kImageSize;
        if (w.next != next) fuzzFail("walk does not move on by the instruction's size");
        if (w.isJump) targets[count++] = w.operand;
        if (w.size == 2 && a == kImageSize - 1) operandPastEnd = true;
        if (w.stops) break;
        a = w.next;
    }
    std::string file;
    std::string console;
    std::uint8_t covered[kImageSize] = {};  // 1 where the walk stands or reads an operand
    bool complete = true;
    for (int a = 0; a < kImageSize;) {
        char line[] = "/DIREC_AAA\n";
        putNumber(line + 7, static_cast<unsigned>(a));
        for (int i = 0; i < count; ++i) {
            if (targets[i] != a) continue;
            file += line;
            console += line;
        }
        const WalkLine w = disassembleAt(image, a);
        if (!w.known) {
            if (zorvi::codeInfo(image[a]).isInstruction) fuzzFail("an instruction read as unknown");
            if (listing.unknownAddress != a || listing.unknownCode != image[a])
                fuzzFail("the listing names another unknown code");
            complete = false;
            break;
        }
        checkConsoleMatchesFile(w, image);
        checkLineAssembles(w);
        for (int k = 0; k < w.size && a + k < kImageSize; ++k) covered[a + k] = 1;
        file += w.source;
        file += '\n';
        console += w.console;
        console += '\n';
        if (w.stops) break;
        a = w.next;
    }
    if (complete) file += kEnd;
    if (listing.complete != complete) fuzzFail("the listing is complete where the walk stopped, or not where it ran");
    if (listing.file != file) fuzzFail("the listing file differs from the walk's lines");
    if (listing.console != console) fuzzFail("the console listing differs from the walk's lines");

    // The assembler refuses a two-byte instruction at 255: its operand would
    // fall past the image.
    if (operandPastEnd || !wholeAssembly(image)) return 0;
    const std::string again = reassemble(listing.file);
    if (again.size() != kImageSize) fuzzFail("the listing did not assemble");
    for (int a = 0; a < kImageSize; ++a) {
        const std::uint8_t want = covered[a] ? image[a] : 0;
        if (static_cast<std::uint8_t>(again[static_cast<std::size_t>(a)]) != want)
            fuzzFail("the listing assembles to other bytes");
    }
    return 0;
}

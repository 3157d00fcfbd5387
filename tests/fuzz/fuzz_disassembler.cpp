// The whole tralvo run on an image of any length, in process, with and
// without the console listing, and the listing assembled again. The console
// listing may only add console text; the listing file must assemble back to
// the image's bytes on every address the walk covered and to 0 after them.
#include <cstdio>
#include <string>
#include <vector>

#include "../../disassembler/driver.h"
#include "fuzz_support.h"
#include "instruction_text.h"
#include "reassemble.h"

using fuzzsupport::fuzzFail;

namespace {

std::FILE* console() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    return f;
}

struct Result {
    int status;
    std::string listing;
};

Result disassemble(bool consoleListing) {
    static const std::string image = fuzzsupport::scratchFile("image.bin");
    static const std::string listing = fuzzsupport::scratchFile("listing.asm");
    std::vector<const char*> argv = {"tralvo", image.c_str(), "-o", listing.c_str()};
    if (consoleListing) argv.push_back("-pt");
    zorvi::DisassemblerState st;
    st.out = console();
    Result r;
    r.status = zorvi::runDisassembler(st, static_cast<int>(argv.size()), argv.data());
    if (st.pfasm != nullptr) fuzzFail("the listing was left open");
    r.listing = fuzzsupport::readBytes(listing);
    std::remove(listing.c_str());
    return r;
}

// Addresses the walk stands on or reads as an operand, in order, and whether
// the walk ended at a code in neither table. An operand read past address
// 255 is address 256 here: the listing then holds a two-byte instruction at
// 255, which the assembler refuses.
struct Walk {
    std::vector<int> covered;
    bool unknown = false;
};

Walk walk(const std::vector<unsigned char>& image) {
    Walk w;
    for (int a = 0; a < 256;) {
        const int code = image[static_cast<std::size_t>(a)];
        int size = 0;
        if (zorvi::buscaN1(code) != nullptr) size = 1;
        else if (zorvi::buscaN2(code) != nullptr) size = 2;
        if (size == 0) {
            w.unknown = true;
            break;
        }
        for (int k = 0; k < size; ++k) w.covered.push_back(a + k);
        if (code == 170) break;
        a += size;
    }
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::writeBytes(fuzzsupport::scratchFile("image.bin"), data, size);
    const Result plain = disassemble(false);
    const Result listed = disassemble(true);

    if (plain.status != 0 && plain.status != 1) fuzzFail("unexpected exit status");
    if (listed.status != plain.status) fuzzFail("the console listing changed the exit status");
    if (listed.listing != plain.listing) fuzzFail("the console listing changed the listing file");

    // The loader reads the bytes past the end of a short image as 255.
    std::vector<unsigned char> image(256, 255);
    for (std::size_t i = 0; i < size && i < 256; ++i) image[i] = data[i];
    const Walk w = walk(image);
    if (w.unknown != (plain.status == 1)) fuzzFail("exit status and walk disagree about an unknown code");
    const std::string end = "        END\n\n";
    const bool hasEnd = plain.listing.size() >= end.size() &&
                        plain.listing.compare(plain.listing.size() - end.size(), end.size(), end) == 0;
    if (hasEnd == w.unknown) fuzzFail("END line present after a stopped walk, or missing after a whole one");

    if (!w.covered.empty() && w.covered.back() == 256) {
            return 0;
    }
    const std::string again = reassemble(plain.listing);
    if (again.size() != 256) fuzzFail("the listing did not assemble");
    std::vector<bool> onWalk(256, false);
    for (int a : w.covered) onWalk[static_cast<std::size_t>(a)] = true;
    for (std::size_t a = 0; a < 256; ++a) {
        const unsigned char want = onWalk[a] ? image[a] : 0;
        if (static_cast<unsigned char>(again[a]) != want) fuzzFail("the listing assembles to other bytes");
    }
    return 0;
}

// The whole assembly on a source text, in memory: preprocessor, both passes,
// table display and image. Every input is assembled twice, once plain and
// once with every listing ("-pt", "-pp"): the listings may only add console
// text, never change the intermediate text, the image, the status, the
// symbols or the maps back to the source. After a good assembly every
// instruction of the listing stands in the image as the disassembler's walk
// reads it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "zorvi/assembler.h"
#include "zorvi/disassembler.h"
#include "zorvi/exit_status.h"

using fuzzsupport::fuzzFail;
using zorvi::assembler::AssembleOptions;
using zorvi::assembler::AssembleResult;

namespace {

// Every line of the intermediate text fits the line buffer, and every line
// but a comment line is normalised: no small letter, no control byte, no
// byte above 127, no "/", no two spaces in a row, no trailing space.
// Returns the number of lines.
std::size_t checkIntermediate(const std::string& debug) {
    std::size_t start = 0, lines = 0;
    while (start < debug.size()) {
        const std::size_t end = debug.find('\n', start);
        if (end == std::string::npos) fuzzFail("debug.asm ends without a line end");
        const std::string line = debug.substr(start, end - start);
        start = end + 1;
        ++lines;
        if (line.size() > 99) fuzzFail("debug.asm line longer than 99 characters");
        if (!line.empty() && line[0] == '/') continue;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const unsigned char c = static_cast<unsigned char>(line[k]);
            if (c >= 'a' && c <= 'z') fuzzFail("small letter in a normalised line");
            if (c < 32 || c > 127) fuzzFail("control byte or byte above 127 in a normalised line");
            if (c == '/') fuzzFail("\"/\" in a normalised line");
            if (c == ' ' && k + 1 < line.size() && line[k + 1] == ' ') fuzzFail("two spaces in a row");
        }
        if (!line.empty() && line.back() == ' ') fuzzFail("trailing space in a normalised line");
    }
    return lines;
}

// Every intermediate line names a source line, in order; every listed
// instruction lies in the image and on a line of the text.
void checkMaps(const AssembleResult& r, std::size_t lines) {
    if (r.sourceLineOf.size() != lines) fuzzFail("not one source line per intermediate line");
    int previous = 0;
    for (int s : r.sourceLineOf) {
        if (s < 1 || (s != previous && s != previous + 1)) fuzzFail("source lines out of order");
        previous = s;
    }
    int next = 0;
    for (const auto& e : r.listing) {
        if (e.address < 0 || e.address + e.size > 256) fuzzFail("listing entry outside the image");
        if (e.intermediateLine < 1 || static_cast<std::size_t>(e.intermediateLine) > lines)
            fuzzFail("listing entry on no intermediate line");
        if (e.sourceLine != r.sourceLineOf[static_cast<std::size_t>(e.intermediateLine - 1)])
            fuzzFail("listing entry on another source line than its intermediate line");
        if (e.address < next) fuzzFail("listing entries overlap or go back");
        next = e.address + e.size;
    }
    if ((r.status == zorvi::exit_status::kOk) != (r.errorLine == 0)) fuzzFail("error line and status disagree");
}

// After a good assembly the image holds, at every listed address, an
// instruction of the listed size, as the disassembler reads it.
void checkImageAgainstListing(const AssembleResult& r) {
    if (r.status != zorvi::exit_status::kOk) return;
    for (const auto& e : r.listing) {
        const zorvi::disassembler::WalkLine w = zorvi::disassembler::disassembleAt(r.image.data(), e.address);
        if (!w.known || w.size != e.size) fuzzFail("a listed instruction reads back as no instruction of its size");
    }
}

bool sameSymbols(const AssembleResult& a, const AssembleResult& b) {
    if (a.symbols.size() != b.symbols.size()) return false;
    for (std::size_t i = 0; i < a.symbols.size(); ++i) {
        if (a.symbols[i].nombre != b.symbols[i].nombre || a.symbols[i].valor != b.symbols[i].valor ||
            a.symbols[i].sourceLine != b.symbols[i].sourceLine)
            return false;
    }
    return true;
}

bool sameListing(const AssembleResult& a, const AssembleResult& b) {
    if (a.listing.size() != b.listing.size()) return false;
    for (std::size_t i = 0; i < a.listing.size(); ++i) {
        const auto& x = a.listing[i];
        const auto& y = b.listing[i];
        if (x.address != y.address || x.size != y.size || x.intermediateLine != y.intermediateLine ||
            x.sourceLine != y.sourceLine)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    // The diagnostics have a target of their own (fuzz_diagnostics).
    AssembleOptions options;
    options.withDiagnostics = false;
    AssembleOptions listings = options;
    listings.tipePrint = true;
    listings.tipePrepo = true;
    const AssembleResult plain = zorvi::assembler::assemble(source, options);
    const AssembleResult listed = zorvi::assembler::assemble(source, listings);

    if (plain.status != zorvi::exit_status::kOk && plain.status != zorvi::exit_status::kAssemblyError)
        fuzzFail("unexpected exit status");
    if (listed.status != plain.status) fuzzFail("listings changed the exit status");
    if (listed.intermediate != plain.intermediate) fuzzFail("listings changed debug.asm");
    if (listed.image != plain.image) fuzzFail("listings changed the image");
    if (listed.sourceLineOf != plain.sourceLineOf) fuzzFail("listings changed the line map");
    if (listed.errorLine != plain.errorLine) fuzzFail("listings changed the error line");
    if (!sameSymbols(listed, plain)) fuzzFail("listings changed the symbols");
    if (!sameListing(listed, plain)) fuzzFail("listings changed the assembled instructions");
    if (listed.console.size() < plain.console.size()) fuzzFail("listings took console text away");
    checkMaps(plain, checkIntermediate(plain.intermediate));
    checkImageAgainstListing(plain);
    return 0;
}

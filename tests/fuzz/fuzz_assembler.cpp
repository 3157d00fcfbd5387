// The whole assembly on a source text, in memory: preprocessor, both passes,
// table display and image. Every input is assembled twice, once plain and
// once with every listing ("-pt", "-pp"): the listings may only add console
// text, never change the intermediate text, the image, the status or the
// maps back to the source.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "zorvi/assembler.h"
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
    for (const auto& e : r.listing) {
        if (e.address < 0 || e.address + e.size > 256) fuzzFail("listing entry outside the image");
        if (e.intermediateLine < 1 || static_cast<std::size_t>(e.intermediateLine) > lines)
            fuzzFail("listing entry on no intermediate line");
    }
    if ((r.status == zorvi::exit_status::kOk) != (r.errorLine == 0)) fuzzFail("error line and status disagree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    AssembleOptions listings;
    listings.tipePrint = true;
    listings.tipePrepo = true;
    const AssembleResult plain = zorvi::assembler::assemble(source, AssembleOptions{});
    const AssembleResult listed = zorvi::assembler::assemble(source, listings);

    if (plain.status != zorvi::exit_status::kOk && plain.status != zorvi::exit_status::kAssemblyError)
        fuzzFail("unexpected exit status");
    if (listed.status != plain.status) fuzzFail("listings changed the exit status");
    if (listed.intermediate != plain.intermediate) fuzzFail("listings changed debug.asm");
    if (listed.image != plain.image) fuzzFail("listings changed the image");
    if (listed.sourceLineOf != plain.sourceLineOf) fuzzFail("listings changed the line map");
    if (listed.errorLine != plain.errorLine) fuzzFail("listings changed the error line");
    checkMaps(plain, checkIntermediate(plain.intermediate));
    return 0;
}

// The whole zorviEnsamblador run on a source text, in process: preprocessor,
// both passes, table display and image. Every input is assembled twice on
// fresh states, once plain and once with every listing ("-pt", "-pp", "-pb"):
// the listings may only add console text, never change the intermediate
// file, the image or the exit status.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "fuzz_support.h"

using fuzzsupport::fuzzFail;

namespace {

struct Result {
    int status;
    std::string debug;
    std::string image;
};

Result assemble(bool listings) {
    static std::FILE* console = std::fopen("/dev/null", "w");
    static const std::string source = fuzzsupport::scratchFile("source.asm");
    static const std::string debug = fuzzsupport::scratchFile("debug.asm");
    static const std::string image = fuzzsupport::scratchFile("image.bin");

    std::vector<const char*> argv = {"zorviEnsamblador", source.c_str(), "-o", image.c_str()};
    if (listings) argv.insert(argv.end(), {"-pt", "-pp", "-pb"});

    zorvi::AssemblerState st;
    st.out = console;
    st.debugPath = debug.c_str();
    Result r;
    r.status = zorvi::runAssembler(st, static_cast<int>(argv.size()), argv.data());
    if (st.pf != nullptr || st.pfasm != nullptr) fuzzFail("a run ended with a file still open");
    r.debug = fuzzsupport::readBytes(debug);
    r.image = fuzzsupport::readBytes(image);
    std::remove(debug.c_str());
    std::remove(image.c_str());
    return r;
}

// Every line of the intermediate file fits the line buffer, and every line
// but a comment line is normalised: no small letter, no control byte, no
// byte above 127, no "/", no two spaces in a row, no trailing space.
void checkIntermediate(const std::string& debug) {
    std::size_t start = 0;
    while (start < debug.size()) {
        const std::size_t end = debug.find('\n', start);
        if (end == std::string::npos) fuzzFail("debug.asm ends without a line end");
        const std::string line = debug.substr(start, end - start);
        start = end + 1;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::writeBytes(fuzzsupport::scratchFile("source.asm"), data, size);
    const Result plain = assemble(false);
    const Result listed = assemble(true);

    // The source is readable and the scratch directory writable, so only an
    // assembly error may fail the run.
    if (plain.status != zorvi::kExitOk && plain.status != zorvi::kExitAssemblyError)
        fuzzFail("unexpected exit status");
    if (plain.image.size() != 256) fuzzFail("image is not 256 bytes");
    if (listed.status != plain.status) fuzzFail("listings changed the exit status");
    if (listed.debug != plain.debug) fuzzFail("listings changed debug.asm");
    if (listed.image != plain.image) fuzzFail("listings changed the image");
    checkIntermediate(plain.debug);
    return 0;
}

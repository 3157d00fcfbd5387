#include "reassemble.h"

#include <cstdio>

#include "../../assembler/driver.h"
#include "fuzz_support.h"

std::string reassemble(const std::string& listing) {
    static std::FILE* console = std::fopen("/dev/null", "w");
    static const std::string source = fuzzsupport::scratchFile("round.asm");
    static const std::string debug = fuzzsupport::scratchFile("round.debug.asm");
    static const std::string image = fuzzsupport::scratchFile("round.bin");
    fuzzsupport::writeBytes(source, reinterpret_cast<const std::uint8_t*>(listing.data()), listing.size());
    const char* argv[] = {"zorviEnsamblador", source.c_str(), "-o", image.c_str()};
    zorvi::AssemblerState st;
    st.out = console;
    st.debugPath = debug.c_str();
    const int status = zorvi::runAssembler(st, 4, argv);
    std::string bytes = status == zorvi::kExitOk ? fuzzsupport::readBytes(image) : std::string();
    std::remove(image.c_str());
    std::remove(debug.c_str());
    return bytes;
}

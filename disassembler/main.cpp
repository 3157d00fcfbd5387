// tralvo: turns a ZORVI memory image back into assembly source.
#include <cstdio>

#include "driver.h"
#include "standard_descriptors.h"

namespace {
zorvi::disassembler::DisassemblerState state;
}  // namespace

int main(int argc, char** argv) {
    zorvi::ensureStandardDescriptors();
    state.out = stdout;
    const int status = zorvi::disassembler::runDisassembler(state, argc, argv);
    // A console that cannot be written would otherwise go unnoticed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("ERROR escribiendo salida estandar\n", stderr);
        return zorvi::exit_status::kFailure;
    }
    return status;
}

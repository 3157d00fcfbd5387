// zorviEnsamblador: assembles a ZORVI source file into a 256-byte image.
#include <cstdio>

#include "driver.h"
#include "standard_descriptors.h"
#include "zorvi/exit_status.h"

int main(int argc, char** argv) {
    zorvi::ensureStandardDescriptors();
    // The state holds the whole run; static storage keeps it off the stack.
    static zorvi::assembler::AssemblerState st;
    const int status = zorvi::assembler::runAssembler(st, argc, argv);
    // The run has finished its files by now; a console that could not be
    // written must still not pass for a good run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("ERROR escribiendo salida estandar\n", stderr);
        return zorvi::exit_status::kFailure;
    }
    return status;
}

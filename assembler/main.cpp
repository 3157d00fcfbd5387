// zorviEnsamblador: assembles a ZORVI source file into a 256-byte image.
#include "driver.h"

int main(int argc, char** argv) {
    // The state holds the whole run; static storage keeps it off the stack.
    static zorvi::AssemblerState st;
    return zorvi::runAssembler(st, argc, argv);
}

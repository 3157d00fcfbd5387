#include "help_text.h"

namespace zorvi::assembler {

const char kHelpText[] =
    "Usage: zorviEnsamblador SOURCE [-pt] [-pp] [-pb] [-o IMAGE]\n"
    "       zorviEnsamblador --help | -h | --version\n"
    "\n"
    "Assembles the ZORVI source file SOURCE into a 256-byte memory image,\n"
    "prints the symbol table and writes the normalised source to debug.asm\n"
    "in the working directory.\n"
    "\n"
    "Options (tested in every word from SOURCE on):\n"
    "  -pt        print the listing of the second pass\n"
    "  -pp        print every line as the preprocessor normalised it\n"
    "  -pb        print the 256 bytes of the image as they are written\n"
    "  -o IMAGE   write the image as IMAGE instead of file.bin\n"
    "\n"
    "Exit status:\n"
    "  0    the source assembled (also for --help and --version)\n"
    "  1    a pass found an error; the table and the image are still written\n"
    "  255  no source given, a file that cannot be opened, read or written, a\n"
    "       source that is debug.asm or the image itself, or standard output\n"
    "       that cannot be written\n"
    "\n"
    "Manual: man zorviEnsamblador\n";

}  // namespace zorvi::assembler

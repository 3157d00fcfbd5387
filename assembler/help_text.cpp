/*
 * Holds the whole usage text as one constant string, ready to be printed as it stands, with the
 * options, the exit statuses and the output files described in it.
 */
#include "help_text.h"

namespace zorvi::assembler {

// The extern declaration in the header gives this const array external linkage; without that
// include it would be local to this file and its users would not link. Adjacent literals join into
// one terminated string, so every line needs its own line feed. Nothing ties the wording to the
// code: a change to kDebugAsm, for example, must be repeated here by hand.
const char kHelpText[] =
    "Usage: zorviEnsamblador SOURCE [-pt] [-pp] [-pb] [-o IMAGE] [-w] [--werror]\n"
    "                        [--json FILE] [--max-errors N]\n"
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
    "  -w         print no warnings on standard error\n"
    "  --werror   count every warning as an error (exit status 1)\n"
    "  --json FILE  write the diagnostics, the symbols and the listing as JSON\n"
    "  --max-errors N  show at most N errors and N warnings (default 100,\n"
    "             0 for all); the JSON file holds them all\n"
    "\n"
    "Every error of the source and warnings for mistakes that assemble\n"
    "silently are printed on standard error, after the console.\n"
    "\n"
    "Exit status:\n"
    "  0    the source assembled (also for --help and --version)\n"
    "  1    a pass found an error (with --werror, also a warning); the table\n"
    "       and the image are still written\n"
    "  255  no source given, a file that cannot be opened, read or written, a\n"
    "       source that is debug.asm or the image itself, or standard output\n"
    "       that cannot be written\n"
    "\n"
    "Manual: man zorviEnsamblador\n";

}  // namespace zorvi::assembler

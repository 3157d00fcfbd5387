/*
 * Holds the usage text that runDisassembler prints to the console stream when the first word is
 * --help or -h, before the banner and before an image is loaded.
 */
#include "help_text.h"

namespace zorvi::disassembler {

// The extern declaration in the header gives this const array external linkage; without that
// include the name would be local here and the driver would not link.
const char kHelpText[] =
    "Usage: tralvo IMAGE [-pt] [-o LISTING]\n"
    "       tralvo --help | -h | --version\n"
    "\n"
    "Turns the ZORVI memory image IMAGE back into assembly source that\n"
    "zorviEnsamblador reads, with a comment line before every address that a\n"
    "jump or call targets.\n"
    "\n"
    "Options (tested in every word from IMAGE on):\n"
    "  -pt          also show the listing on the console, with the addresses\n"
    "  -o LISTING   write the listing as LISTING instead of file.asm\n"
    "\n"
    "Exit status:\n"
    "  0    the whole listing was written (also for --help and --version)\n"
    "  1    the walk met a code that is no instruction; the listing stops there\n"
    "  255  no image given, a file that cannot be opened, read or written, a\n"
    "       listing that would overwrite the image, or standard output that\n"
    "       cannot be written\n"
    "\n"
    "Manual: man tralvo\n";

}  // namespace zorvi::disassembler

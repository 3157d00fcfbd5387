// The text of zorviEnsamblador --help and -h.
#pragma once

namespace zorvi::assembler {

extern const char kHelpText[];

}  // namespace zorvi::assembler

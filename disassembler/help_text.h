// The text of tralvo --help and -h.
#pragma once

namespace zorvi::disassembler {

extern const char kHelpText[];

}  // namespace zorvi::disassembler

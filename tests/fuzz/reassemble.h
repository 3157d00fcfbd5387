// Assembles a listing in process, for the disassembler's round trip. A
// translation unit of its own: the assembler's and the disassembler's
// drivers both name their exit statuses kExitOk and so on.
#pragma once

#include <string>

// The 256-byte image that the assembler writes for `listing` when the
// assembly succeeds (exit status 0), or an empty text when it does not.
std::string reassemble(const std::string& listing);

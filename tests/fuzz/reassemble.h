// Assembles a listing in memory, for the disassembler's round trip.
#pragma once

#include <string>

// The 256-byte image that the assembler writes for `listing` when the
// assembly succeeds (exit status 0), or an empty text when it does not.
std::string reassemble(const std::string& listing);

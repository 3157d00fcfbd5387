// Decimal numbers as the source language writes them: operands, variable
// values and the value suffixes of the intermediate file.
#pragma once

#include <cstdint>
#include <string_view>

namespace zorvi::assembler {

// Skips leading white space, takes an optional "+" or "-" and then decimal
// digits up to the first other character. No digits give 0. The value is
// taken modulo 2^32 as a signed 32-bit number, so any number of digits reads
// without overflow and the low byte is always the written number modulo 256.
std::int32_t leerDecimal(std::string_view text);
// The same on a terminated text.
std::int32_t leerDecimal(const char* text);

}  // namespace zorvi::assembler

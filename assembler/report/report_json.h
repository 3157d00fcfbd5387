// The result of one assembly for tools and front ends, as one JSON object:
// the diagnostics, the symbol table and the listing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zorvi/assembler.h"
#include "zorvi/diagnostics.h"

namespace zorvi::assembler {

// {"file", "diagnostics": [{severity, line, column, message}],
//  "symbols": [{name, kind, value, line}],
//  "listing": [{address, bytes, line, text}]}; text is the source line as
// written (a byte that is no UTF-8 becomes U+FFFD). Ends with a line feed.
std::string reportJson(std::string_view fileName, std::string_view source, const AssembleResult& result,
                       const std::vector<Diagnostic>& diagnostics);

}  // namespace zorvi::assembler

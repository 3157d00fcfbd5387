// The tokens of the source (zorvi/assembler.h, SourceToken), from the lines
// of the one reading.
#pragma once

#include <vector>

#include "reading.h"
#include "zorvi/assembler.h"

namespace zorvi::assembler::diag {

std::vector<SourceToken> tokensOf(const std::vector<Piece>& pieces);

}  // namespace zorvi::assembler::diag

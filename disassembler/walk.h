// The two passes of tralvo over the image, each a walk from address 0 with
// one disassembleAt call per instruction: pass 0 collects the jump and call
// targets, pass 1 writes the listing.
#pragma once

#include "disassembler_state.h"

namespace zorvi::disassembler {

// Results of a pass.
constexpr int kPassDone = 1;         // the walk ended at STOP or after address 255
constexpr int kPassStopped = -1;     // the walk met a code in neither table
constexpr int kPassFileFailed = -2;  // pass 1 could not open, write or close the listing

// One walk over `codigo`. Pass 0 appends every call and jump operand to
// `variables`; pass 1 writes, for every instruction, its target comment lines
// and its file line to `pfasm` (which must be open) and, with `tipePrint`, the
// same lines in console form to `out`. At a code in neither table pass 1
// reports it on `out`. Returns kPassDone or kPassStopped; pass 1 leaves
// `pfasm` open either way and records failed writes in `listingFailed`.
int walkImage(DisassemblerState& st, int pass);

// A whole pass. Pass 0: clears the targets and walks. Pass 1: opens
// `fileOut`, walks, and after a completed walk writes the END line, closes the
// listing and reports it. After a stopped walk the listing stays open in
// `pfasm`; the caller closes it (closeListing).
int desensamblar(DisassemblerState& st, int pass);

// Closes `pfasm` if it is open; a failed close is recorded in `listingFailed`.
void closeListing(DisassemblerState& st);

}  // namespace zorvi::disassembler

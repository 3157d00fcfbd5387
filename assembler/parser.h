// The two-pass parser: assembles the intermediate text in pf into codigo.
#pragma once

#include <string_view>

#include "assembler_state.h"

namespace zorvi::assembler {

// One pass over st.pf from its current position. Every instruction it
// assembles is noted in st.listado; the line of a failure in st.lineaError.
// pass 0: definitions enter the symbol table and are counted; a label not
//         yet known assembles as 255.
// pass 1: definitions are rewritten into entry nvariables without counting;
//         an unknown label is an error; a listing is printed.
// pass 2: as pass 1, without listing.
// Returns 1 at END, 0 at the end of the file, -1 after an error (whose
// message has been printed, without a line end of its own).
int parser(AssemblerState& st, int pass);

// The judging pass over the intermediate text `intermedio` of `reading`:
// notes every read in reading.reads as the first pass judges it, going on
// after an error (with the line's intended size), and marks a label
// reference that the second pass would not find as kUndefinedLabel.
void judgeReads(std::string_view intermedio, Reading& reading);

// The error line of a failed pass: the line count less one and the line.
void printError(AssemblerState& st);

}  // namespace zorvi::assembler

// The preprocessor: turns the source in pf, line by line, into the
// intermediate text, in the normalised form the parser splits at fixed
// characters.
#pragma once

#include "assembler_state.h"

namespace zorvi::assembler {

// The first line the preprocessor prints.
constexpr char kCabeceraPreprocesador[] = "--- Preprocesador ---\n";

// Reads the whole source from st.pf and writes one line per piece read into
// st.pfasm, noting in st.sourceLineOf the source line each came from.
// pp == 1 lists every line. Returns 0: on memory nothing can fail.
int preprocesador(AssemblerState& st, int pp);

// Handles the line in lineaE (its line feed already removed) the way the
// preprocessor does before writing it: comment lines stay as read, every
// other line is normalised, listed when pp == 1, and then either collected
// as a variable definition or, for an instruction line, given its operand
// rewrite and label mark.
void preprocesarLinea(AssemblerState& st, int pp);

// Rewrites the operand of the instruction line in lineaE into N and a value
// suffix: the first variable (in definition order) whose name occurs in the
// line, or else the first decimal number.
void changeVar(AssemblerState& st);

// Puts an N before every "#" of the line when a label reference stands at
// positions 3 to 49.
void changeSaltos(AssemblerState& st);

}  // namespace zorvi::assembler

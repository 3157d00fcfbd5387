// The diagnostics of one reading of a source (zorvi/diagnostics.h has the
// public diagnose(), which reads the source first).
#pragma once

#include <vector>

#include "reading.h"
#include "zorvi/diagnostics.h"

namespace zorvi::assembler {

// Settles the reads' verdicts in place: a label reference whose definition
// was itself rejected counts as found (the definition has the error).
std::vector<Diagnostic> diagnoseReading(Reading& reading, const DiagnoseOptions& options);

}  // namespace zorvi::assembler

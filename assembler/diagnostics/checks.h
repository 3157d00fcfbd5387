// The diagnostics of one reading of a source (zorvi/diagnostics.h has the
// public diagnose(), which reads the source first).
#pragma once

#include <vector>

#include "reading.h"
#include "zorvi/diagnostics.h"

namespace zorvi::assembler {

std::vector<Diagnostic> diagnoseReading(const Reading& reading, const DiagnoseOptions& options);

}  // namespace zorvi::assembler

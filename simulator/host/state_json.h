// The final state of a run as one JSON object (--state); the keys are
// documented in docs/state-json.md.
#pragma once

#include <string>

#include "run_loop.h"

namespace zorvi::simulator {

// The object for a run that ended with `end` (kStop, kUnimplemented or
// kStepLimit), followed by a line end. Returns false when the port writes
// of the run could not all be kept (the text then lacks some).
bool writeStateJson(const SimulatorRun& run, RunEnd end, std::string& text);

}  // namespace zorvi::simulator

// The final state of a run as one JSON object (--state); the keys are
// documented in docs/state-json.md.
#pragma once

#include <string>

#include "run_loop.h"

namespace zorvi::simulator {

// Writes the object for a run that ended with `end` (kStop, kUnimplemented
// or kStepLimit), followed by a line end, into `sink` as it goes: the
// memory it takes does not grow with the number of port writes. Returns
// false when the port writes of the run could not all be kept (the text
// then lacks some); a sink that cannot be written is marked failed.
bool writeStateJson(const SimulatorRun& run, RunEnd end, Output& sink);

}  // namespace zorvi::simulator

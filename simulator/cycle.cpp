/*
 * Runs one machine step, appends its trace text to the output, then makes any pause the step asked
 * for; STOP returns before text or pause.
 */
#include "cycle.h"

#include "zorvi/simulator.h"

namespace zorvi::simulator {

int exeOperacion(ProcessorState& cpu, Output& out, SleepFn sleepcp) {
    const simulator::StepResult r = simulator::step(cpu);
    if (r.end == simulator::StepEnd::kStop) return kStopResult;
    char* p = reserve(out, simulator::kTextRoom);
    out.len += simulator::writeTraceEntry(r, p, simulator::kTextRoom);
    if (r.pauseMs > 0) sleepcp(r.pauseMs);
    return r.end == simulator::StepEnd::kExecuted ? 0 : -1;
}

}  // namespace zorvi::simulator

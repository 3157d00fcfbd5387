#include "cycle.h"

#include "cycle_step.h"

namespace zorvi {

int exeOperacion(ProcessorState& cpu, Output& out, SleepFn sleepcp) {
    step::Fetch f;
    if (!step::fetch(cpu, f)) return kStopResult;
    char* p = reserve(out, step::kTraceRoom);
    out.len = static_cast<std::size_t>(step::writeTrace(p, f) - out.data);
    return step::execute(cpu, f.code, f.n, sleepcp) ? 0 : -1;
}

}  // namespace zorvi

#include "cycle.h"

#include "cycle_step.h"

namespace zorvi {

int exeOperacion(ProcessorState& cpu, Output& out, SleepFn sleepcp) {
    std::uint8_t pc = cpu.xPC;
    step::Fetch f;
    if (!step::fetch(cpu, pc, f)) return kStopResult;
    char* p = reserve(out, step::kTraceRoom);
    out.len = static_cast<std::size_t>(step::writeTrace(p, f) - out.data);
    const bool executed = step::execute(cpu, f.code, f.n, pc, sleepcp);
    cpu.xPC = pc;
    return executed ? 0 : -1;
}

}  // namespace zorvi

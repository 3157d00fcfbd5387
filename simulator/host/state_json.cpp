#include "state_json.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace zorvi::simulator {

namespace {

const char* endName(RunEnd end) {
    switch (end) {
        case RunEnd::kStop: return "stop";
        case RunEnd::kUnimplemented: return "unimplemented";
        default: return "limit";
    }
}

}  // namespace

bool writeStateJson(const SimulatorRun& run, RunEnd end, Output& sink) {
    const ProcessorState& cpu = run.cpu;
    // The small keys go through one document; the object's keys come out in
    // sorted order, and "writes" sorts last: the writes, of which a run may
    // have any number, follow one by one, never all held in memory.
    nlohmann::json state;
    state["end"] = endName(end);
    state["steps"] = run.steps;
    state["registers"] = {{"R0", cpu.REG[0]}, {"R1", cpu.REG[1]}, {"R2", cpu.REG[2]},
                          {"R3", cpu.REG[3]}, {"PC", cpu.xPC},    {"SP", cpu.xSP}};
    state["flags"] = {{"S", (cpu.xRS & kFlagS) != 0 ? 1 : 0},
                      {"Z", (cpu.xRS & kFlagZ) != 0 ? 1 : 0},
                      {"C", (cpu.xRS & kFlagC) != 0 ? 1 : 0}};
    state["rsi"] = cpu.xRSI;
    state["ports"] = nlohmann::json::array();
    for (std::uint8_t v : cpu.puertos) state["ports"].push_back(v);
    state["memory"] = nlohmann::json::array();
    for (std::uint8_t v : cpu.memoria) state["memory"].push_back(v);
    if (run.countExecuted) {
        state["executed"] = nlohmann::json::array();
        for (std::uint64_t n : run.executed) state["executed"].push_back(n);
    }
    std::string head = state.dump();
    head.pop_back();  // the closing brace
    putBytes(sink, head.data(), head.size());
    putText(sink, ",\"writes\":[");
    bool first = true;
    const bool complete = forEachPortWrite(run.writes, [&](const PortWrite& w) {
        char entry[80];
        const int n = std::snprintf(entry, sizeof entry, "%s{\"port\":%u,\"step\":%llu,\"value\":%u}", first ? "" : ",",
                                    static_cast<unsigned>(w.port), static_cast<unsigned long long>(w.step),
                                    static_cast<unsigned>(w.value));
        putBytes(sink, entry, static_cast<std::size_t>(n));
        first = false;
    });
    putText(sink, "]}\n");
    return complete;
}

}  // namespace zorvi::simulator

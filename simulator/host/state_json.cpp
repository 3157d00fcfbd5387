#include "state_json.h"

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

bool writeStateJson(const SimulatorRun& run, RunEnd end, std::string& text) {
    const ProcessorState& cpu = run.cpu;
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
    // The object's keys are written in sorted order, and "writes" sorts
    // last: the writes, of which a run may have any number, are written
    // one by one after the rest instead of all held in the document.
    text = state.dump();
    text.pop_back();  // the closing brace
    text += ",\"writes\":[";
    bool first = true;
    const bool complete = forEachPortWrite(run.writes, [&](const PortWrite& w) {
        if (!first) text += ',';
        first = false;
        text += nlohmann::json{{"step", w.step}, {"port", w.port}, {"value", w.value}}.dump();
    });
    text += "]}\n";
    return complete;
}

}  // namespace zorvi::simulator

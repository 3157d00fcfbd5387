// The students' copy of an exercise: what a page may carry to let students
// check their work before they hand it in.
#include "students_copy.h"

#include <toml++/toml.h>

#include <sstream>

namespace zorvi::corrector {

namespace {

// Widens every byte to the 64-bit integer that TOML stores. An empty vector gives an empty array,
// not a missing value, so the caller decides whether to write it.
toml::array bytesArray(const std::vector<std::uint8_t>& bytes) {
    toml::array list;
    for (const std::uint8_t b : bytes) list.push_back(static_cast<std::int64_t>(b));
    return list;
}

// TOML keys are strings, so the address becomes decimal text: a block at 200 holding 9 and 77 is
// written as 200 = [9, 77].
toml::table memoryTable(const std::vector<MemoryBlock>& blocks) {
    toml::table table;
    for (const MemoryBlock& block : blocks) table.insert(std::to_string(block.address), bytesArray(block.bytes));
    return table;
}

// Takes the table by value so callers can move theirs in. An empty one is dropped, so the copy
// shows no bare heading for something the case leaves unset.
void insertIfAny(toml::table& into, const char* key, toml::table table) {
    if (!table.empty()) into.insert(key, std::move(table));
}

// Writes only the presets the case sets. The table returned is also the base to which studentsCopy
// adds the name, points and expectations.
toml::table presetsTable(const Case& c) {
    toml::table out;
    toml::table registers;
    for (int r = 0; r < 4; ++r)
        if (c.presets.registers[r]) registers.insert("R" + std::to_string(r), static_cast<std::int64_t>(*c.presets.registers[r]));
    if (c.presets.sp) registers.insert("SP", static_cast<std::int64_t>(*c.presets.sp));
    insertIfAny(out, "registers", std::move(registers));
    toml::table ports, inputs;
    for (int p = 0; p < kPortCount; ++p) {
        if (c.presets.ports[p]) ports.insert(std::to_string(p), static_cast<std::int64_t>(*c.presets.ports[p]));
        // An empty input list means no input, so the port is left out.
        if (!c.presets.inputs[p].empty()) inputs.insert(std::to_string(p), bytesArray(c.presets.inputs[p]));
    }
    insertIfAny(out, "ports", std::move(ports));
    insertIfAny(out, "inputs", std::move(inputs));
    insertIfAny(out, "memory", memoryTable(c.presets.memory));
    return out;
}

// Counterpart of presetsTable for the results. The end is written unconditionally, so this table
// is never empty, while absent expectations leave no key and are therefore not checked.
toml::table expectTable(const Expectations& e) {
    toml::table out;
    out.insert("end", endName(e.end));
    toml::table registers;
    for (int r = 0; r < 4; ++r)
        if (e.registers[r]) registers.insert("R" + std::to_string(r), static_cast<std::int64_t>(*e.registers[r]));
    if (e.pc) registers.insert("PC", static_cast<std::int64_t>(*e.pc));
    if (e.sp) registers.insert("SP", static_cast<std::int64_t>(*e.sp));
    insertIfAny(out, "registers", std::move(registers));
    toml::table flags;
    // The order must match the indexes of e.flags: 0 is S, 1 is Z, 2 is C.
    static const char* const kFlagNames[3] = {"S", "Z", "C"};
    for (int f = 0; f < 3; ++f)
        if (e.flags[f]) flags.insert(kFlagNames[f], static_cast<std::int64_t>(*e.flags[f]));
    insertIfAny(out, "flags", std::move(flags));
    if (e.rsi) out.insert("rsi", static_cast<std::int64_t>(*e.rsi));
    toml::table ports, writes, reads;
    for (int p = 0; p < kPortCount; ++p) {
        const std::string port = std::to_string(p);
        if (e.ports[p]) ports.insert(port, static_cast<std::int64_t>(*e.ports[p]));
        // Presence is tested here, not emptiness: an expected list with no values is still
        // written, as [], unlike an empty input list in presetsTable.
        if (e.writes[p]) writes.insert(port, bytesArray(*e.writes[p]));
        if (e.reads[p]) reads.insert(port, static_cast<std::int64_t>(*e.reads[p]));
    }
    insertIfAny(out, "ports", std::move(ports));
    insertIfAny(out, "writes", std::move(writes));
    insertIfAny(out, "reads", std::move(reads));
    insertIfAny(out, "memory", memoryTable(e.memory));
    if (e.maxSteps) out.insert("steps_at_most", static_cast<std::int64_t>(*e.maxSteps));
    return out;
}

}  // namespace

// Builds the whole document as a toml++ tree and formats it at the end, so quoting and escaping
// are left to the library.
std::string studentsCopy(const Exercise& exercise) {
    toml::table root;
    toml::table head;
    head.insert("name", exercise.name);
    head.insert("max_steps", static_cast<std::int64_t>(exercise.maxSteps));
    // Any other mode writes no coverage key.
    if (exercise.coverage == CoverageMode::kReport) head.insert("coverage", "report");
    if (exercise.coverage == CoverageMode::kRequire) head.insert("coverage", "require");
    root.insert("exercise", std::move(head));
    toml::array cases;
    for (const Case& c : exercise.cases) {
        // A dot in the number marks a generated case: "2" is kept, "2.1" is skipped, even when it
        // is visible.
        if (c.visibility != Visibility::kVisible || c.number.find('.') != std::string::npos) continue;
        toml::table t = presetsTable(c);
        t.insert("name", c.name);
        t.insert("points", c.points);
        t.insert("max_steps", static_cast<std::int64_t>(c.maxSteps));
        if (!c.description.empty()) t.insert("description", c.description);
        if (!c.feedback.empty()) t.insert("feedback", c.feedback);
        if (c.partial) t.insert("partial", true);
        // The seed goes with the flag, so the random start can be repeated.
        if (c.randomSeed) {
            t.insert("randomize", true);
            t.insert("seed", static_cast<std::int64_t>(*c.randomSeed));
        }
        t.insert("expect", expectTable(c.expect));
        cases.push_back(std::move(t));
    }
    std::ostringstream out;
    out << "# The students' copy: the visible cases, with literal expectations.\n";
    // With no visible case the key is left out altogether.
    if (!cases.empty()) root.insert("case", std::move(cases));
    // Clearing this one flag keeps the other defaults but makes the formatter write strings in
    // double quotes with escapes, not in single quotes.
    out << toml::toml_formatter(root, toml::toml_formatter::default_flags & ~toml::format_flags::allow_literal_strings);
    out << "\n";
    return out.str();
}

}  // namespace zorvi::corrector

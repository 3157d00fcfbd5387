// Reading a cases file with toml++. Every value is checked where it is read,
// and the first fault ends the reading with the place of the key or value
// that is wrong, so that a teacher can go straight to it.
#include "cases.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <utility>

namespace zorvi::corrector {

const char* endName(End end) {
    switch (end) {
        case End::kStop: return "stop";
        case End::kUnimplemented: return "unimplemented";
        case End::kLimit: return "limit";
    }
    return "stop";
}

double Exercise::maxPoints() const {
    double total = 0;
    for (const Case& c : cases) total += c.points;
    return total;
}

std::string formatCasesError(std::string_view path, const CasesError& error) {
    std::string text = "ERROR ";
    text += path;
    if (error.line > 0) text += ":" + std::to_string(error.line) + ":" + std::to_string(error.column);
    text += ": " + error.message;
    return text;
}

namespace {

// Thrown by the reader at the first fault and caught in readCases.
struct Fault {
    CasesError error;
};

[[noreturn]] void fail(const toml::source_region& where, std::string message) {
    throw Fault{{std::move(message), static_cast<int>(where.begin.line), static_cast<int>(where.begin.column)}};
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

const char* typeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "a list";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a floating-point number";
        case toml::node_type::boolean: return "a boolean";
        default: return "a date or time";
    }
}

// Every key of `table` must be one of `allowed`.
void onlyKeys(const toml::table& table, std::initializer_list<const char*> allowed, std::string_view where) {
    for (auto&& [key, node] : table) {
        (void)node;
        const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return std::string(key.str()) == a; });
        if (known) continue;
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        fail(key.source(), "unknown key " + quoted(std::string(key.str())) + " in " + std::string(where) + " (known: " + list + ")");
    }
}

const toml::table& asTable(const toml::node& node, const std::string& what) {
    if (const toml::table* t = node.as_table()) return *t;
    fail(node.source(), what + " must be a table, not " + typeName(node));
}

std::int64_t integer(const toml::node& node, const std::string& what) {
    if (const auto* v = node.as_integer()) return v->get();
    fail(node.source(), what + " must be an integer, not " + typeName(node));
}

std::uint8_t byteValue(const toml::node& node, const std::string& what) {
    const std::int64_t v = integer(node, what);
    if (v < 0 || v > 255) fail(node.source(), what + ": " + std::to_string(v) + " is not a byte (0 to 255)");
    return static_cast<std::uint8_t>(v);
}

// A list of bytes, or a single byte as a list of one.
std::vector<std::uint8_t> byteList(const toml::node& node, const std::string& what) {
    std::vector<std::uint8_t> bytes;
    if (const toml::array* list = node.as_array()) {
        for (std::size_t i = 0; i < list->size(); ++i)
            bytes.push_back(byteValue(*list->get(i), what + "[" + std::to_string(i) + "]"));
        return bytes;
    }
    if (!node.is_integer()) fail(node.source(), what + " must be a byte or a list of bytes, not " + typeName(node));
    bytes.push_back(byteValue(node, what));
    return bytes;
}

std::uint64_t stepLimit(const toml::node& node, const std::string& what) {
    const std::int64_t v = integer(node, what);
    if (v < 1) fail(node.source(), what + " must be 1 or more, not " + std::to_string(v));
    return static_cast<std::uint64_t>(v);
}

// A key that is a decimal number from 0 to `max`.
int numberKey(const toml::key& key, int max, const std::string& what) {
    const std::string& text = std::string(key.str());
    const bool digits = !text.empty() && text.size() <= 3 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int n = digits ? std::stoi(text) : -1;
    if (n < 0 || n > max)
        fail(key.source(), quoted(text) + " is no " + what + " (0 to " + std::to_string(max) + ")");
    return n;
}

// A port key, each port at most once per table ("3" and "03" are one port).
int portKey(const toml::key& key, std::set<int>& seen) {
    const int port = numberKey(key, kPortCount - 1, "port");
    if (!seen.insert(port).second) fail(key.source(), "port " + std::to_string(port) + " is given twice");
    return port;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Register keys, in either case: R0 to R3, SP and, with `withPc`, PC. Returns 0 to 3 for R0 to R3, 4 for PC, 5 for SP.
int registerKey(const toml::key& key, bool withPc, std::set<int>& seen) {
    const std::string name = upper(std::string(key.str()));
    int index = -1;
    if (name.size() == 2 && name[0] == 'R' && name[1] >= '0' && name[1] <= '3') index = name[1] - '0';
    if (name == "PC" && withPc) index = 4;
    if (name == "SP") index = 5;
    if (index < 0)
        fail(key.source(), quoted(std::string(key.str())) + " is no register here (" + (withPc ? "R0 to R3, PC, SP" : "R0 to R3, SP") + ")");
    if (!seen.insert(index).second) fail(key.source(), "register " + name + " is given twice");
    return index;
}

// memory = { 200 = [1, 2, 3], ... }: blocks in address order that neither
// pass address 255 nor overlap.
std::vector<MemoryBlock> memoryBlocks(const toml::node& node, const std::string& what) {
    std::vector<MemoryBlock> blocks;
    for (auto&& [key, value] : asTable(node, what)) {
        MemoryBlock block;
        const int address = numberKey(key, 255, "address");
        block.address = static_cast<std::uint8_t>(address);
        block.bytes = byteList(value, what + "." + std::string(key.str()));
        if (block.bytes.empty()) fail(value.source(), what + "." + std::string(key.str()) + " holds no byte");
        if (address + block.bytes.size() > 256)
            fail(key.source(), what + "." + std::string(key.str()) + ": " + std::to_string(block.bytes.size()) +
                                   " bytes from address " + std::to_string(address) + " run past address 255");
        blocks.push_back(std::move(block));
    }
    std::sort(blocks.begin(), blocks.end(), [](const MemoryBlock& a, const MemoryBlock& b) { return a.address < b.address; });
    for (std::size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i - 1].address + blocks[i - 1].bytes.size() > blocks[i].address)
            fail(node.source(), what + ": the blocks at " + std::to_string(blocks[i - 1].address) + " and " +
                                    std::to_string(blocks[i].address) + " overlap");
    return blocks;
}

void readPresets(const toml::table& table, Presets& presets) {
    if (const toml::node* node = table.get("registers")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*node, "registers")) {
            const int index = registerKey(key, false, seen);
            const std::uint8_t v = byteValue(value, "registers." + std::string(key.str()));
            if (index < 4) presets.registers[index] = v;
            else presets.sp = v;
        }
    }
    if (const toml::node* node = table.get("ports")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*node, "ports"))
            presets.ports[portKey(key, seen)] = byteValue(value, "ports." + std::string(key.str()));
    }
    if (const toml::node* node = table.get("inputs")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*node, "inputs"))
            presets.inputs[portKey(key, seen)] = byteList(value, "inputs." + std::string(key.str()));
    }
    if (const toml::node* node = table.get("memory")) presets.memory = memoryBlocks(*node, "memory");
}

std::uint8_t flagValue(const toml::node& node, const std::string& what) {
    if (const auto* b = node.as_boolean()) return b->get() ? 1 : 0;
    const std::int64_t v = integer(node, what);
    if (v != 0 && v != 1) fail(node.source(), what + " must be 0 or 1, not " + std::to_string(v));
    return static_cast<std::uint8_t>(v);
}

void readExpectations(const toml::node& node, Expectations& expect) {
    const toml::table& table = asTable(node, "case.expect");
    onlyKeys(table, {"end", "registers", "flags", "rsi", "ports", "writes", "memory", "max_steps"}, "[case.expect]");
    if (const toml::node* end = table.get("end")) {
        const auto* text = end->as_string();
        const std::string value = text ? text->get() : std::string();
        if (value == "stop") expect.end = End::kStop;
        else if (value == "unimplemented") expect.end = End::kUnimplemented;
        else if (value == "limit") expect.end = End::kLimit;
        else fail(end->source(), "end must be \"stop\", \"unimplemented\" or \"limit\"");
    }
    if (const toml::node* regs = table.get("registers")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*regs, "registers")) {
            const int index = registerKey(key, true, seen);
            const std::uint8_t v = byteValue(value, "registers." + std::string(key.str()));
            if (index < 4) expect.registers[index] = v;
            else if (index == 4) expect.pc = v;
            else expect.sp = v;
        }
    }
    if (const toml::node* flags = table.get("flags")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*flags, "flags")) {
            const std::string name = upper(std::string(key.str()));
            const int index = name == "S" ? kFlagIndexS : name == "Z" ? kFlagIndexZ : name == "C" ? kFlagIndexC : -1;
            if (index < 0) fail(key.source(), quoted(std::string(key.str())) + " is no flag (S, Z, C)");
            if (!seen.insert(index).second) fail(key.source(), "flag " + name + " is given twice");
            expect.flags[index] = flagValue(value, "flags." + std::string(key.str()));
        }
    }
    if (const toml::node* rsi = table.get("rsi")) expect.rsi = byteValue(*rsi, "rsi");
    if (const toml::node* ports = table.get("ports")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*ports, "ports"))
            expect.ports[portKey(key, seen)] = byteValue(value, "ports." + std::string(key.str()));
    }
    if (const toml::node* writes = table.get("writes")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*writes, "writes"))
            expect.writes[portKey(key, seen)] = byteList(value, "writes." + std::string(key.str()));
    }
    if (const toml::node* memory = table.get("memory")) expect.memory = memoryBlocks(*memory, "memory");
    if (const toml::node* steps = table.get("max_steps")) expect.maxSteps = stepLimit(*steps, "max_steps");
}

Case readCase(const toml::node& node, std::uint64_t defaultLimit) {
    const toml::table& table = asTable(node, "case");
    onlyKeys(table, {"name", "points", "max_steps", "registers", "ports", "inputs", "memory", "expect"}, "[[case]]");
    Case c;
    c.line = static_cast<int>(table.source().begin.line);
    c.maxSteps = defaultLimit;
    const toml::node* name = table.get("name");
    if (!name) fail(table.source(), "a case needs a name");
    const auto* text = name->as_string();
    if (!text || text->get().empty()) fail(name->source(), "name must be a string that is not empty");
    c.name = text->get();
    if (const toml::node* points = table.get("points")) {
        double value = -1;
        if (const auto* i = points->as_integer()) value = static_cast<double>(i->get());
        else if (const auto* f = points->as_floating_point()) value = f->get();
        else fail(points->source(), "points must be a number, not " + std::string(typeName(*points)));
        if (!(value >= 0) || !std::isfinite(value)) fail(points->source(), "points must be 0 or more");
        c.points = value;
    }
    if (const toml::node* steps = table.get("max_steps")) c.maxSteps = stepLimit(*steps, "max_steps");
    readPresets(table, c.presets);
    if (const toml::node* expect = table.get("expect")) readExpectations(*expect, c.expect);
    return c;
}

Exercise readExercise(const toml::table& root, std::string_view sourceName) {
    onlyKeys(root, {"exercise", "case"}, "the file");
    Exercise exercise;
    exercise.name = std::string(sourceName);
    if (const toml::node* node = root.get("exercise")) {
        const toml::table& table = asTable(*node, "exercise");
        onlyKeys(table, {"name", "max_steps"}, "[exercise]");
        if (const toml::node* name = table.get("name")) {
            const auto* text = name->as_string();
            if (!text) fail(name->source(), "name must be a string");
            exercise.name = text->get();
        }
        if (const toml::node* steps = table.get("max_steps")) exercise.maxSteps = stepLimit(*steps, "max_steps");
    }
    const toml::node* cases = root.get("case");
    if (!cases) throw Fault{{"no case: write at least one [[case]]", 0, 0}};
    const toml::array* list = cases->as_array();
    if (!list) fail(cases->source(), "case must be written as [[case]] tables");
    std::set<std::string> names;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const toml::node& node = *list->get(i);
        Case c = readCase(node, exercise.maxSteps);
        if (!names.insert(c.name).second) fail(node.as_table()->get("name")->source(), "two cases are called " + quoted(c.name));
        exercise.cases.push_back(std::move(c));
    }
    if (exercise.cases.empty()) fail(cases->source(), "no case: write at least one [[case]]");
    return exercise;
}

}  // namespace

ReadCasesResult readCases(std::string_view text, std::string_view sourceName) {
    ReadCasesResult result;
    try {
        const toml::table root = toml::parse(text, sourceName);
        result.exercise = readExercise(root, sourceName);
        result.ok = true;
    } catch (const toml::parse_error& e) {
        result.error = {std::string(e.description()), static_cast<int>(e.source().begin.line),
                        static_cast<int>(e.source().begin.column)};
    } catch (const Fault& f) {
        result.error = f.error;
    }
    return result;
}

}  // namespace zorvi::corrector

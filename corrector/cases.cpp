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

// readExpectations spells the same three words out again when it reads end, so a change here has
// to be made there too. The return after the switch serves only a value that is no enumerator.
const char* endName(End end) {
    switch (end) {
        case End::kStop: return "stop";
        case End::kUnimplemented: return "unimplemented";
        case End::kLimit: return "limit";
    }
    return "stop";
}

// visibilityValue reads the file's word by comparing it with these texts, so changing one changes
// what a cases file may say.
const char* visibilityName(Visibility visibility) {
    switch (visibility) {
        case Visibility::kVisible: return "visible";
        case Visibility::kHidden: return "hidden";
        case Visibility::kAfterDueDate: return "after_due_date";
        case Visibility::kAfterPublished: return "after_published";
    }
    return "visible";
}

// Adds up the cases list alone: the points of generators are not counted, and an exercise without
// cases gives 0.
double Exercise::maxPoints() const {
    double total = 0;
    for (const Case& c : cases) total += c.points;
    return total;
}

// One generator is enough, because readGenerator refuses any without compare; a case counts only
// when its from_reference has entries. readExercise uses the answer to refuse a file that names no
// reference.
bool Exercise::needsReference() const {
    if (!generators.empty()) return true;
    for (const Case& c : cases)
        if (!c.expect.fromReference.empty()) return true;
    return false;
}

// Splits the text at its first dot into a key and a part: "memory.200-203" gives key memory, first
// 200 and last 203. Without a dot, first and last stay as ReferenceKey sets them. After a false
// return, out may be half filled and must not be used.
bool parseReferenceKey(std::string_view text, ReferenceKey& out) {
    out = ReferenceKey{};
    const std::size_t dot = text.find('.');
    out.key = std::string(text.substr(0, dot));
    // The same names as kOrder in readExpectations. A key added only here would be accepted in
    // from_reference but never reach expect.keys.
    static const char* const kKeys[] = {"end", "registers", "flags", "rsi", "ports", "writes", "reads", "memory", "steps"};
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return out.key == k; })) return false;
    if (dot == std::string_view::npos) return true;
    std::string rest(text.substr(dot + 1));
    // Only the part after the dot is folded to capitals: "registers.r1" is accepted,
    // "Registers.R1" is not.
    for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // At most three digits are taken, so the value stays below 1000 and cannot overflow. Leading
    // zeros pass: "03" gives 3.
    auto number = [](std::string_view digits, int max, int& value) {
        if (digits.empty() || digits.size() > 3) return false;
        value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        return value <= max;
    };
    if (out.key == "registers") {
        // The numbering is that of registerKey: 0 to 3 for R0 to R3, 4 for PC and 5 for SP.
        if (rest.size() == 2 && rest[0] == 'R' && rest[1] >= '0' && rest[1] <= '3') out.first = rest[1] - '0';
        else if (rest == "PC") out.first = 4;
        else if (rest == "SP") out.first = 5;
        else return false;
    } else if (out.key == "flags") {
        out.first = rest == "S" ? 0 : rest == "Z" ? 1 : rest == "C" ? 2 : -1;
        if (out.first < 0) return false;
    } else if (out.key == "ports" || out.key == "writes" || out.key == "reads") {
        if (!number(rest, kPortCount - 1, out.first)) return false;
    } else if (out.key == "memory") {
        // Without a dash, substr up to npos is the entire part, so "200" sets both first and last
        // to 200. "203-200" fails because it ends before it starts, "200-" because its second
        // number is empty.
        const std::size_t dash = rest.find('-');
        const std::string_view all(rest);
        if (!number(all.substr(0, dash), 255, out.first)) return false;
        out.last = out.first;
        if (dash != std::string::npos && (!number(all.substr(dash + 1), 255, out.last) || out.last < out.first)) return false;
    } else {
        // end, rsi and steps have no parts, so a dot after them is refused.
        return false;
    }
    if (out.last < 0) out.last = out.first;
    return true;
}

// A line of 0 means that there is no place to name, as for a file with no case at all, and the
// place is left out. Otherwise the text has the form "ERROR path:12:3: message".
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

// Being [[noreturn]], it lets functions such as asTable and integer end on a call of fail with no
// return after it. toml++ counts the lines and columns of parsed text from 1, which keeps 0 free
// for a fault without a place.
[[noreturn]] void fail(const toml::source_region& where, std::string message) {
    throw Fault{{std::move(message), static_cast<int>(where.begin.line), static_cast<int>(where.begin.column)}};
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }
// Exact matches for a std::string, so that libc++'s std::quoted, which
// argument-dependent lookup also finds for one, is not taken instead.
std::string quoted(const std::string& text) { return quoted(std::string_view(text)); }
std::string quoted(std::string& text) { return quoted(std::string_view(text)); }

// The article is part of the text because callers put it after "not", as in "seed must be an
// integer, not a string".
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
    // The readers ask only for the names they know, so without this check a misspelt key such as
    // "point" would be passed over in silence and its default used.
    for (auto&& [key, node] : table) {
        (void)node;
        const std::string name(key.str());  // a lambda may not capture a structured binding in C++17
        const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; });
        if (known) continue;
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        fail(key.source(), "unknown key " + quoted(std::string(key.str())) + " in " + std::string(where) + " (known: " + list + ")");
    }
}

// The reference leads into the parsed document, so it holds only as long as the root table in
// readCases.
const toml::table& asTable(const toml::node& node, const std::string& what) {
    if (const toml::table* t = node.as_table()) return *t;
    fail(node.source(), what + " must be a table, not " + typeName(node));
}

std::int64_t integer(const toml::node& node, const std::string& what) {
    if (const auto* v = node.as_integer()) return v->get();
    fail(node.source(), what + " must be an integer, not " + typeName(node));
}

// The range is tested on the 64-bit value, before it is narrowed: 256 cast first would become 0
// and pass.
std::uint8_t byteValue(const toml::node& node, const std::string& what) {
    const std::int64_t v = integer(node, what);
    if (v < 0 || v > 255) fail(node.source(), what + ": " + std::to_string(v) + " is not a byte (0 to 255)");
    return static_cast<std::uint8_t>(v);
}

// A list of bytes, or a single byte as a list of one.
std::vector<std::uint8_t> byteList(const toml::node& node, const std::string& what) {
    // An empty list comes back empty and is no fault here. memoryBlocks refuses it, while inputs
    // and writes accept a port with no bytes.
    std::vector<std::uint8_t> bytes;
    if (const toml::array* list = node.as_array()) {
        // The index becomes part of the name, so a wrong third entry for port 1 is reported as
        // writes.1[2].
        for (std::size_t i = 0; i < list->size(); ++i)
            bytes.push_back(byteValue(*list->get(i), what + "[" + std::to_string(i) + "]"));
        return bytes;
    }
    // byteValue would refuse this node as well, but its message would not say that a list is
    // possible.
    if (!node.is_integer()) fail(node.source(), what + " must be a byte or a list of bytes, not " + typeName(node));
    bytes.push_back(byteValue(node, what));
    return bytes;
}

std::uint64_t stepLimit(const toml::node& node, const std::string& what) {
    const std::int64_t v = integer(node, what);
    // Tested while the value is still signed: -1 made unsigned first would be huge and be reported
    // as too large.
    if (v < 1) fail(node.source(), what + " must be 1 or more, not " + std::to_string(v));
    // The message spells the bound out as a number, so it has to be changed together with
    // kMaxStepLimit.
    if (static_cast<std::uint64_t>(v) > kMaxStepLimit)
        fail(node.source(), what + " must be at most 10000000, not " + std::to_string(v));
    return static_cast<std::uint64_t>(v);
}

// A key that is a decimal number from 0 to `max`.
int numberKey(const toml::key& key, int max, const std::string& what) {
    const std::string& text = std::string(key.str());
    // The length is limited before std::stoi runs, so a long string of digits ends in the message
    // below and not in an exception for a number out of range.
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
    // std::toupper takes the values of an unsigned char; where char is signed, a byte above 127
    // passed without the cast would be negative.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Register keys, in either case: R0 to R3, SP and, with `withPc`, PC. Returns 0 to 3 for R0 to R3, 4 for PC, 5 for SP.
int registerKey(const toml::key& key, bool withPc, std::set<int>& seen) {
    const std::string name = upper(std::string(key.str()));
    int index = -1;
    if (name.size() == 2 && name[0] == 'R' && name[1] >= '0' && name[1] <= '3') index = name[1] - '0';
    // Without withPc, PC keeps index -1 and is refused like an unknown name. readPresets and
    // readGenerator ask for this, so neither can set PC.
    if (name == "PC" && withPc) index = 4;
    if (name == "SP") index = 5;
    if (index < 0)
        fail(key.source(), quoted(std::string(key.str())) + " is no register here (" + (withPc ? "R0 to R3, PC, SP" : "R0 to R3, SP") + ")");
    // The set holds indexes, not names, so "r1" and "R1", which are two different keys to TOML,
    // count as one register given twice.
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
        // A block may end exactly on address 255: 6 bytes from 250 make 256 and pass, 7 make 257
        // and fail.
        if (address + block.bytes.size() > 256)
            fail(key.source(), what + "." + std::string(key.str()) + ": " + std::to_string(block.bytes.size()) +
                                   " bytes from address " + std::to_string(address) + " run past address 255");
        blocks.push_back(std::move(block));
    }
    std::sort(blocks.begin(), blocks.end(), [](const MemoryBlock& a, const MemoryBlock& b) { return a.address < b.address; });
    // In address order it is enough to compare neighbours. Three bytes at 200 leave 203 free for
    // the next block, while one at 202 overlaps. The keys "7" and "07" name one address and are
    // caught here too, since no block is empty.
    for (std::size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i - 1].address + blocks[i - 1].bytes.size() > blocks[i].address)
            fail(node.source(), what + ": the blocks at " + std::to_string(blocks[i - 1].address) + " and " +
                                    std::to_string(blocks[i].address) + " overlap");
    return blocks;
}

// from_reference = ["writes", "memory.200-203"] and compare = [...]: each
// entry once.
std::vector<std::string> referenceKeys(const toml::node& node, const std::string& what) {
    const toml::array* list = node.as_array();
    if (!list) fail(node.source(), what + " must be a list of strings, not " + typeName(node));
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const toml::node& entry = *list->get(i);
        const auto* text = entry.as_string();
        if (!text) fail(entry.source(), what + "[" + std::to_string(i) + "] must be a string, not " + typeName(entry));
        // Parsed only as a check. The text itself is kept, and readExpectations parses it again
        // when it needs the parts.
        ReferenceKey k;
        if (!parseReferenceKey(text->get(), k))
            fail(entry.source(), quoted(text->get()) + " is nothing " + what +
                                     " can take (end, registers[.Rn|PC|SP], flags[.S|Z|C], rsi, ports[.P], writes[.P], "
                                     "reads[.P], memory[.A-B], steps)");
        if (std::find(keys.begin(), keys.end(), text->get()) != keys.end())
            fail(entry.source(), quoted(text->get()) + " is given twice in " + what);
        keys.push_back(text->get());
    }
    // An empty list would ask for no comparison at all, so it counts as a fault; a generator's
    // compare therefore holds at least one key.
    if (keys.empty()) fail(node.source(), what + " is empty");
    return keys;
}

std::string textValue(const toml::node& node, const std::string& what) {
    const auto* text = node.as_string();
    if (!text) fail(node.source(), what + " must be a string, not " + typeName(node));
    return text->get();
}

bool boolValue(const toml::node& node, const std::string& what) {
    const auto* b = node.as_boolean();
    if (!b) fail(node.source(), what + " must be true or false, not " + typeName(node));
    return b->get();
}

Visibility visibilityValue(const toml::node& node) {
    const std::string value = textValue(node, "visibility");
    // A new Visibility has to be added to this list and to the message below as well as to
    // visibilityName, or no file can choose it.
    for (const Visibility v : {Visibility::kVisible, Visibility::kHidden, Visibility::kAfterDueDate, Visibility::kAfterPublished})
        if (value == visibilityName(v)) return v;
    fail(node.source(), "visibility must be \"visible\", \"hidden\", \"after_due_date\" or \"after_published\", not " +
                            quoted(value));
}

// Points: finite, from 0 to kMaxPoints, so that a total stays printable and exact enough.
double pointsValue(const toml::node& node) {
    double value = -1;
    if (const auto* i = node.as_integer()) value = static_cast<double>(i->get());
    else if (const auto* f = node.as_floating_point()) value = f->get();
    else fail(node.source(), "points must be a number, not " + std::string(typeName(node)));
    // TOML can write inf and nan. A plain value < 0 would let nan through, because an ordered
    // comparison with nan is false. The bound stands as a number in the message and has to follow
    // kMaxPoints.
    if (!std::isfinite(value) || !(value >= 0) || value > kMaxPoints)
        fail(node.source(), "points must be 0 or more, at most 1000000");
    return value;
}

// A table that is absent leaves its part of presets as it was. Each table has its own set of keys
// seen, so port 3 may stand in both ports and inputs, but not twice in one of them.
void readPresets(const toml::table& table, Presets& presets) {
    if (const toml::node* node = table.get("registers")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*node, "registers")) {
            const int index = registerKey(key, false, seen);
            const std::uint8_t v = byteValue(value, "registers." + std::string(key.str()));
            // registerKey was told to refuse PC, so an index above 3 can only be 5, for SP.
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
    // true and 1 are stored alike as 1, false and 0 as 0.
    if (const auto* b = node.as_boolean()) return b->get() ? 1 : 0;
    const std::int64_t v = integer(node, what);
    if (v != 0 && v != 1) fail(node.source(), what + " must be 0 or 1, not " + std::to_string(v));
    return static_cast<std::uint8_t>(v);
}

// Reads the values written in the table first, then from_reference, and last builds expect.keys,
// the list of what the case is held to. The order matters: the key list rests on maxSteps and
// fromReference being filled in already.
void readExpectations(const toml::node& node, Expectations& expect) {
    const toml::table& table = asTable(node, "case.expect");
    onlyKeys(table, {"end", "registers", "flags", "rsi", "ports", "writes", "reads", "memory", "steps_at_most", "max_steps", "from_reference"},
             "[case.expect]");
    if (const toml::node* end = table.get("end")) {
        const auto* text = end->as_string();
        // A value that is no string is treated as empty text, which matches none of the words and
        // so ends in the same message.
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
            // PC is allowed here, unlike in the presets, so 4 and 5 have to be told apart.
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
    if (const toml::node* rsi = table.get("rsi")) {
        // Two enable bits, I and E: no run can leave more.
        const std::int64_t v = byteValue(*rsi, "rsi");
        if (v > 3) fail(rsi->source(), "rsi: " + std::to_string(v) + " is no RSI value (0 to 3)");
        expect.rsi = static_cast<std::uint8_t>(v);
    }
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
    if (const toml::node* reads = table.get("reads")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*reads, "reads")) {
            // This is a count, not a byte, so it may pass 255, and 0 is a valid value.
            const std::int64_t n = integer(value, "reads." + std::string(key.str()));
            if (n < 0) fail(value.source(), "reads." + std::string(key.str()) + " must be 0 or more");
            expect.reads[portKey(key, seen)] = static_cast<std::uint64_t>(n);
        }
    }
    if (const toml::node* memory = table.get("memory")) expect.memory = memoryBlocks(*memory, "memory");
    const toml::node* steps = table.get("steps_at_most");
    // Inside expect, max_steps is a second spelling of steps_at_most. The same word directly in
    // [[case]] sets the case's own limit, c.maxSteps, which is a separate value. Giving both
    // spellings here is a fault even when the numbers agree.
    if (const toml::node* old = table.get("max_steps")) {
        if (steps) fail(old->source(), "steps_at_most and max_steps say one thing: write only steps_at_most");
        steps = old;
    }
    // Comparing the pointers tells which spelling was used, so a message names the key that really
    // stands in the file.
    if (steps) expect.maxSteps = stepLimit(*steps, steps == table.get("max_steps") ? "max_steps" : "steps_at_most");
    if (const toml::node* from = table.get("from_reference")) {
        expect.fromReference = referenceKeys(*from, "from_reference");
        for (const std::string& entry : expect.fromReference) {
            ReferenceKey k;
            // The result needs no test: referenceKeys kept only entries that this function had
            // accepted.
            parseReferenceKey(entry, k);
            // The table has no key called steps, so it is turned into the spelling that may stand
            // there. The clash is judged by key and not by part: "ports.3" clashes with a ports
            // table that sets port 1 alone.
            const char* field = k.key == "steps" ? (table.get("max_steps") ? "max_steps" : "steps_at_most") : k.key.c_str();
            if (k.key != "end" && table.get(field))
                fail(from->source(), "from_reference takes \"" + k.key + "\" from the reference, and [case.expect] sets it too");
        }
    }
    // The shares of a partial case, in the order the checks run.
    static const char* const kOrder[] = {"end", "registers", "flags", "rsi", "ports", "writes", "reads", "memory", "steps"};
    for (const char* key : kOrder) {
        // end is listed whether or not it is written. A writes table together with from_reference
        // = ["memory.200", "memory.210"] gives the keys end, writes, memory: one entry for a key,
        // however many parts name it.
        bool used = std::string(key) == "end" || (std::string(key) == "steps" ? expect.maxSteps.has_value() : table.get(key) != nullptr);
        for (const std::string& entry : expect.fromReference) {
            ReferenceKey k;
            parseReferenceKey(entry, k);
            used = used || k.key == key;
        }
        if (used) expect.keys.emplace_back(key);
    }
}

// TOML integers are signed 64-bit numbers, so the largest seed a file can give is
// 9223372036854775807.
std::uint64_t seedValue(const toml::node& node) {
    const std::int64_t v = integer(node, "seed");
    if (v < 0) fail(node.source(), "seed must be 0 or more");
    return static_cast<std::uint64_t>(v);
}

// Copies the limit, visibility and randomize setting of the exercise first and lets the case's own
// keys replace them, so [exercise] must be read before this is called. randomize goes back through
// the reference because readExercise settles with it what becomes of the seed.
Case readCase(const toml::node& node, const Exercise& exercise, bool& randomize) {
    const toml::table& table = asTable(node, "case");
    onlyKeys(table, {"name", "description", "feedback", "visibility", "points", "partial", "randomize", "seed", "max_steps",
                     "registers", "ports", "inputs", "memory", "expect"},
             "[[case]]");
    Case c;
    c.line = static_cast<int>(table.source().begin.line);
    c.maxSteps = exercise.maxSteps;
    c.visibility = exercise.visibility;
    randomize = exercise.randomize;
    if (const toml::node* n = table.get("description")) c.description = textValue(*n, "description");
    if (const toml::node* n = table.get("feedback")) c.feedback = textValue(*n, "feedback");
    if (const toml::node* n = table.get("visibility")) c.visibility = visibilityValue(*n);
    if (const toml::node* n = table.get("partial")) c.partial = boolValue(*n, "partial");
    if (const toml::node* n = table.get("randomize")) randomize = boolValue(*n, "randomize");
    if (const toml::node* n = table.get("seed")) {
        c.randomSeed = seedValue(*n);
        // readExercise puts 0 into randomSeed when a randomized case gives no seed; this flag is
        // what tells that 0 from a written seed = 0.
        c.seedGiven = true;
    }
    const toml::node* name = table.get("name");
    if (!name) fail(table.source(), "a case needs a name");
    // Checked by hand and not through textValue, so that a wrong type and an empty name give one
    // message.
    const auto* text = name->as_string();
    if (!text || text->get().empty()) fail(name->source(), "name must be a string that is not empty");
    c.name = text->get();
    if (const toml::node* points = table.get("points")) c.points = pointsValue(*points);
    if (const toml::node* steps = table.get("max_steps")) c.maxSteps = stepLimit(*steps, "max_steps");
    readPresets(table, c.presets);
    // Without an expect table the keys are the same as for an empty one: end alone.
    if (const toml::node* expect = table.get("expect")) readExpectations(*expect, c.expect);
    else c.expect.keys = {"end"};
    return c;
}

// A number, or [low, high], each from `min` to `max`.
Range rangeValue(const toml::node& node, const std::string& what, std::int64_t min, std::int64_t max) {
    Range r;
    if (const toml::array* list = node.as_array()) {
        if (list->size() != 2) fail(node.source(), what + " must be a number or [low, high]");
        r.low = integer(*list->get(0), what + "[0]");
        r.high = integer(*list->get(1), what + "[1]");
    } else {
        // A single number is a range of one, so 5 and [5, 5] read the same.
        r.low = r.high = integer(node, what);
    }
    // Three tests bound both ends: low cannot pass max, as it is at most high, and high cannot
    // fall below min.
    if (r.low < min || r.high > max || r.low > r.high)
        fail(node.source(), what + " must lie from " + std::to_string(min) + " to " + std::to_string(max) +
                                " with low at most high");
    return r;
}

int registerName(const toml::key& key, std::string_view text) {
    const std::string name = upper(text);
    if (name.size() == 2 && name[0] == 'R' && name[1] >= '0' && name[1] <= '3') return name[1] - '0';
    fail(key.source(), quoted(std::string(text)) + " is no register here (R0 to R3)");
}

// Works like readCase: the exercise's settings first, then the generator's own keys over them.
// Registers, ports, memory and inputs are kept as ranges; no value is drawn here.
Generator readGenerator(const toml::node& node, const Exercise& exercise) {
    const toml::table& table = asTable(node, "generate");
    onlyKeys(table, {"name", "description", "feedback", "visibility", "count", "points", "seed", "randomize", "max_steps",
                     "registers", "ports", "memory", "inputs", "compare"},
             "[[generate]]");
    Generator g;
    g.line = static_cast<int>(table.source().begin.line);
    g.maxSteps = exercise.maxSteps;
    g.visibility = exercise.visibility;
    g.randomize = exercise.randomize;
    const toml::node* name = table.get("name");
    if (!name) fail(table.source(), "a [[generate]] needs a name");
    g.name = textValue(*name, "name");
    if (g.name.empty()) fail(name->source(), "name must be a string that is not empty");
    if (const toml::node* n = table.get("description")) g.description = textValue(*n, "description");
    if (const toml::node* n = table.get("feedback")) g.feedback = textValue(*n, "feedback");
    if (const toml::node* n = table.get("visibility")) g.visibility = visibilityValue(*n);
    if (const toml::node* n = table.get("randomize")) g.randomize = boolValue(*n, "randomize");
    if (const toml::node* n = table.get("count")) g.count = static_cast<int>(rangeValue(*n, "count", 1, kMaxGenerated).low);
    if (const toml::node* n = table.get("points")) g.points = pointsValue(*n);
    if (const toml::node* n = table.get("seed")) g.seed = seedValue(*n);
    if (const toml::node* n = table.get("max_steps")) g.maxSteps = stepLimit(*n, "max_steps");
    if (const toml::node* regs = table.get("registers")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*regs, "registers")) {
            const int index = registerKey(key, false, seen);
            const Range r = rangeValue(value, "registers." + std::string(key.str()), 0, 255);
            if (index < 4) g.registers[index] = r;
            else g.sp = r;
        }
    }
    if (const toml::node* ports = table.get("ports")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*ports, "ports"))
            g.ports[portKey(key, seen)] = rangeValue(value, "ports." + std::string(key.str()), 0, 255);
    }
    if (const toml::node* memory = table.get("memory")) {
        for (auto&& [key, value] : asTable(*memory, "memory")) {
            const std::string where = "memory." + std::string(key.str());
            GeneratedBlock block;
            const std::string k(key.str());
            // The first letter decides how the key is read: "R1" or "r1" ties the block to a
            // register, and another key must be an address from 0 to 255. "R9" is therefore
            // reported as a wrong register, not as a wrong address.
            if (!k.empty() && (k[0] == 'R' || k[0] == 'r')) block.atRegister = registerName(key, k);
            else block.address = numberKey(key, 255, "address or register");
            const toml::table& blockKeys = asTable(value, where);
            onlyKeys(blockKeys, {"count", "values", "length_in"}, where);
            // A count of 0 is allowed, and 256 is as many bytes as there are addresses. A key left
            // out keeps the default of GeneratedBlock.
            if (const toml::node* n = blockKeys.get("count")) block.count = rangeValue(*n, where + ".count", 0, 256);
            if (const toml::node* n = blockKeys.get("values")) block.values = rangeValue(*n, where + ".values", 0, 255);
            if (const toml::node* n = blockKeys.get("length_in")) {
                const std::string reg = upper(textValue(*n, where + ".length_in"));
                if (reg.size() != 2 || reg[0] != 'R' || reg[1] < '0' || reg[1] > '3')
                    fail(n->source(), where + ".length_in must name R0 to R3");
                block.lengthIn = reg[1] - '0';
            }
            g.memory.push_back(block);
        }
    }
    if (const toml::node* inputs = table.get("inputs")) {
        std::set<int> seen;
        for (auto&& [key, value] : asTable(*inputs, "inputs")) {
            const int port = portKey(key, seen);
            const std::string where = "inputs." + std::string(key.str());
            GeneratedInputs in;
            const toml::table& inputKeys = asTable(value, where);
            onlyKeys(inputKeys, {"count", "values"}, where);
            // As many values as a case's report can repeat in a command.
            if (const toml::node* n = inputKeys.get("count")) in.count = rangeValue(*n, where + ".count", 0, 256);
            if (const toml::node* n = inputKeys.get("values")) in.values = rangeValue(*n, where + ".values", 0, 255);
            g.inputs[port] = in;
        }
    }
    // A generator may not have an expect table, so compare is the only key that says what its
    // cases are held to.
    const toml::node* compare = table.get("compare");
    if (!compare) fail(table.source(), "a [[generate]] needs compare: what must equal the reference's run");
    g.compare = referenceKeys(*compare, "compare");
    return g;
}

// Reads [exercise] first, because readCase and readGenerator copy its settings, then the cases,
// then the generators. Whether a reference is missing can be judged only at the end, when all of
// them are known. sourceName serves as the exercise's name until the file gives one.
Exercise readExercise(const toml::table& root, std::string_view sourceName) {
    onlyKeys(root, {"exercise", "case", "generate"}, "the file");
    Exercise exercise;
    exercise.name = std::string(sourceName);
    const toml::node* referenceNode = nullptr;
    if (const toml::node* node = root.get("exercise")) {
        const toml::table& table = asTable(*node, "exercise");
        onlyKeys(table, {"name", "max_steps", "reference", "visibility", "randomize", "coverage", "leaderboard"}, "[exercise]");
        if (const toml::node* name = table.get("name")) exercise.name = textValue(*name, "name");
        if (const toml::node* steps = table.get("max_steps")) exercise.maxSteps = stepLimit(*steps, "max_steps");
        if ((referenceNode = table.get("reference"))) {
            exercise.reference = textValue(*referenceNode, "reference");
            // A TOML string can hold a NUL through an escape, and a file name used as a C string
            // would end there.
            if (exercise.reference.empty() || exercise.reference.find('\0') != std::string::npos)
                fail(referenceNode->source(), "reference must name a file");
        }
        if (const toml::node* n = table.get("visibility")) exercise.visibility = visibilityValue(*n);
        if (const toml::node* n = table.get("randomize")) exercise.randomize = boolValue(*n, "randomize");
        if (const toml::node* n = table.get("coverage")) {
            // "off" assigns nothing, so it stands for the coverage mode a new Exercise starts
            // with.
            const std::string mode = textValue(*n, "coverage");
            if (mode == "report") exercise.coverage = CoverageMode::kReport;
            else if (mode == "require") exercise.coverage = CoverageMode::kRequire;
            else if (mode != "off") fail(n->source(), "coverage must be \"off\", \"report\" or \"require\", not " + quoted(mode));
        }
        if (const toml::node* n = table.get("leaderboard")) {
            exercise.leaderboard = textValue(*n, "leaderboard");
            if (exercise.leaderboard != "steps")
                fail(n->source(), "leaderboard must be \"steps\" (the steps of every case together), not " +
                                      quoted(exercise.leaderboard));
        }
    }
    std::set<std::string> names;
    const toml::node* cases = root.get("case");
    const toml::node* generate = root.get("generate");
    if (!cases && !generate) throw Fault{{"no case: write at least one [[case]] or [[generate]]", 0, 0}};
    if (cases) {
        const toml::array* list = cases->as_array();
        // [case] in single brackets is parsed as a table and not as a list, and this message shows
        // the double brackets it needs.
        if (!list) fail(cases->source(), "case must be written as [[case]] tables");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const toml::node& node = *list->get(i);
            bool randomize = false;
            Case c = readCase(node, exercise, randomize);
            c.number = std::to_string(i + 1);
            // A seed counts only for a case that ends up randomized: with randomize = false, a
            // written seed = 7 is dropped again. With randomize on and no seed, the 0 marks the
            // case as randomized for the time being.
            if (!randomize) c.randomSeed.reset(), c.seedGiven = false;
            else if (!c.randomSeed) c.randomSeed = 0;  // given its value by prepareExercise
            // readCase has already required a table with a name, so neither pointer can be null.
            // The place given is that of the second case with the name.
            if (!names.insert(c.name).second) fail(node.as_table()->get("name")->source(), "two cases are called " + quoted(c.name));
            exercise.cases.push_back(std::move(c));
        }
    }
    if (generate) {
        const toml::array* list = generate->as_array();
        if (!list) fail(generate->source(), "generate must be written as [[generate]] tables");
        int total = 0;
        for (std::size_t i = 0; i < list->size(); ++i) {
            Generator g = readGenerator(*list->get(i), exercise);
            total += g.count;
            // Tested after every table, so the place reported is that of the table that passed the
            // limit, and the sum stops growing there.
            if (total > kMaxGeneratedTotal)
                fail(list->get(i)->source(), "the [[generate]] tables draw more than " + std::to_string(kMaxGeneratedTotal) + " cases");
            exercise.generators.push_back(std::move(g));
        }
    }
    // An empty list such as case = [] gets past the earlier test, which asks only whether the key
    // exists.
    if (exercise.cases.empty() && exercise.generators.empty())
        fail((cases ? cases : generate)->source(), "no case: write at least one [[case]] or [[generate]]");
    if (exercise.needsReference() && exercise.reference.empty()) {
        // A case that takes from_reference is named first. When there is none, needsReference was
        // true because of a generator, so front() below has an element to return.
        for (const Case& c : exercise.cases)
            if (!c.expect.fromReference.empty())
                throw Fault{{"case " + quoted(c.name) + " takes from_reference, and [exercise] names no reference", c.line, 1}};
        throw Fault{{"[[generate]] needs a reference: set [exercise] reference", exercise.generators.front().line, 1}};
    }
    return exercise;
}

}  // namespace

// Turns both kinds of failure, a syntax error from toml++ and a Fault from the checks, into one
// CasesError, so callers test ok and need not catch either. Other exceptions, such as
// std::bad_alloc, pass through.
ReadCasesResult readCases(std::string_view text, std::string_view sourceName) {
    ReadCasesResult result;
    try {
        const toml::table root = toml::parse(text, sourceName);
        // The assignment happens only when readExercise returns, so a Fault leaves no half-read
        // exercise in the result, and ok is set after it for the same reason.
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

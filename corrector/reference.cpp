// Making an exercise ready to grade with: the seeds of the random starts,
// the generated cases, and the expectations that the reference's runs give.
#include <algorithm>
#include <utility>

#include "grading.h"
#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

namespace zorvi::corrector {

namespace {

// The most writes to one port that a reference run may leave as an expectation.
constexpr std::size_t kMaxReferenceWrites = 65536;

// Seeds of random starts are kept below 2^63, so that a cases file (whose
// integers are signed 64-bit) can write every one of them.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    // Unsigned arithmetic wraps by definition, so the same pair gives the same result on every
    // platform. Changing a constant or a shift changes each seed and each generated case. The
    // result uses all 64 bits: the bound of 2^63 comes from the callers that shift it right by
    // one, not from here.
    std::uint64_t z = a ^ (b * 0x9E3779B97F4A7C15ull) ^ 0xD1B54A32D192ED03ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Draws from low to high, both included, and moves `state` on even when only one value is
// possible. With low 3 and high 10 the span is 8, so a state that leaves 5 modulo 8 gives 8. Needs
// low <= high and a difference that fits in a signed 64-bit integer.
std::int64_t draw(std::uint64_t& state, const Range& r) {
    state = mix(state, 1);
    const std::uint64_t span = static_cast<std::uint64_t>(r.high - r.low) + 1;
    return r.low + static_cast<std::int64_t>(state % span);
}

// The reference program as its runs need it. An assembled reference ends after the highest byte in
// its listing and has its source lines; one given as an image has no lines and ends with the
// image, at kMemorySize at the latest.
struct Reference {
    std::vector<std::uint8_t> image;
    std::vector<InstructionLine> lines;
    std::size_t end = 0;  // where its bytes end
};

CasesError error(std::string message, int line = 0) { return CasesError{std::move(message), line, line > 0 ? 1 : 0}; }

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// Turns `keys` (from_reference or compare) into literal expectations from
// the reference's run on the case's start.
CasesError takeFromReference(Case& c, const std::vector<std::string>& keys, const Reference& reference) {
    RunOptions options;
    options.keepAllWrites = kMaxReferenceWrites;
    options.imageEnd = reference.end;
    // The run is made on a copy without expectations, so that nothing the case already expects can
    // bear on it. `c.expect` itself is filled in place, and literal expectations that no key names
    // stay as they were.
    Case probe = c;
    probe.expect = Expectations{};
    const RunOutcome run = runCase(probe, reference.image.data(), reference.image.size(), options);
    // This holds whatever the keys are: a run that was cut off or failed gives no expectations at
    // all, even when `end` is not among them.
    if (run.end != End::kStop)
        return error("the reference does not stop within " + std::to_string(c.maxSteps) + " steps on case " + inQuotes(c.name) +
                         " (it ended: " + endName(run.end) + ")",
                     c.line);
    Expectations& e = c.expect;
    bool memory[kMemorySize] = {};
    bool anyMemory = false;
    for (const std::string& text : keys) {
        ReferenceKey k;
        parseReferenceKey(text, k);
        // A negative `first` means the whole group, otherwise it picks one member. For registers,
        // 0 to 3 are R0 to R3, 4 is the PC and 5 is the SP.
        const bool all = k.first < 0;
        if (k.key == "end") {
            e.end = run.end;
        } else if (k.key == "registers") {
            for (int r = 0; r < 4; ++r)
                if (all || k.first == r) e.registers[r] = run.cpu.REG[r];
            // The PC is taken only when it is named. The whole group leaves it out, so a
            // submission whose code stops at another address can still match.
            if (k.first == 4) e.pc = run.cpu.xPC;
            if (all || k.first == 5) e.sp = run.cpu.xSP;
        } else if (k.key == "flags") {
            static constexpr std::uint8_t kBits[3] = {kFlagS, kFlagZ, kFlagC};
            for (int f = 0; f < 3; ++f)
                if (all || k.first == f) e.flags[f] = (run.cpu.xRS & kBits[f]) ? 1 : 0;
        } else if (k.key == "rsi") {
            e.rsi = run.cpu.xRSI;
        } else if (k.key == "ports" || k.key == "writes" || k.key == "reads") {
            for (int p = 0; p < kPortCount; ++p) {
                if (!all && k.first != p) continue;
                if (k.key == "ports") e.ports[p] = run.cpu.puertos[p];
                if (k.key == "reads") e.reads[p] = run.reads[p];
                if (k.key == "writes") {
                    // `count` goes on past the values that were kept, so a larger count means the
                    // list is cut short and would be a wrong expectation.
                    if (run.writes[p].count > run.writes[p].values.size())
                        return error("the reference writes more than " + std::to_string(kMaxReferenceWrites) +
                                         " values to port " + std::to_string(p) + " on case " + inQuotes(c.name),
                                     c.line);
                    e.writes[p] = run.writes[p].values;
                }
            }
        } else if (k.key == "memory") {
            // Memory keys only mark addresses here; the blocks are made once after the loop.
            // Ranges that meet therefore merge: 10 to 12 and 12 to 14 mark five bytes, with 12
            // marked once.
            anyMemory = true;
            if (!all) {
                for (int a = k.first; a <= k.last; ++a) memory[a] = true;
                continue;
            }
            // The bytes the case sets and the bytes the reference changed,
            // outside the reference's own code (a random start's bytes are
            // not the case's: a longer program has its code there).
            for (const MemoryBlock& block : c.presets.memory)
                for (std::size_t i = 0; i < block.bytes.size(); ++i) memory[block.address + i] = true;
            // Rebuilds memory as it was before the first step: the image first, then the start's
            // blocks over it. Without those blocks, each byte that the start placed would look
            // like one the reference changed. A byte rewritten with its old value does not count
            // as changed.
            ProcessorState before;
            simulator::powerOn(before, reference.image.data(), reference.image.size());
            for (const MemoryBlock& block : run.start.memory)
                for (std::size_t i = 0; i < block.bytes.size(); ++i) before.memoria[block.address + i] = block.bytes[i];
            for (std::size_t a = reference.end; a < kMemorySize; ++a)
                if (before.memoria[a] != run.cpu.memoria[a]) memory[a] = true;
        } else if (k.key == "steps") {
            e.maxSteps = run.steps;
        }
    }
    if (anyMemory) e.memory = markedBlocks(run.cpu.memoria, memory);
    return {};
}

// The k-th case (1-based) that generator `g` (the gi-th, 1-based) draws.
Case drawCase(const Generator& g, int gi, int k, std::uint64_t seed) {
    // The order of the draws below (registers, SP, ports, memory, inputs) is part of what a seed
    // means. A draw added or moved changes the values drawn after it for the same seed.
    Case c;
    c.name = g.name + " " + std::to_string(k);
    c.number = std::to_string(gi) + "." + std::to_string(k);
    c.description = g.description;
    c.feedback = g.feedback;
    c.visibility = g.visibility;
    c.points = g.points;
    c.maxSteps = g.maxSteps;
    c.line = g.line;
    // The state depends on the seed and k alone, so raising a generator's count leaves its earlier
    // cases as they were.
    std::uint64_t state = mix(seed, static_cast<std::uint64_t>(k));
    // Derived from a copy of the state, which does not move on, so turning `randomize` on or off
    // leaves the drawn values alone.
    if (g.randomize) c.randomSeed = mix(state, 0x52414E44ull) >> 1;
    // Mirrors the register presets as plain bytes for the memory blocks below. A register that was
    // not drawn counts as 0 there.
    std::uint8_t registers[4] = {};
    for (int r = 0; r < 4; ++r)
        if (g.registers[r]) c.presets.registers[r] = registers[r] = static_cast<std::uint8_t>(draw(state, *g.registers[r]));
    if (g.sp) c.presets.sp = static_cast<std::uint8_t>(draw(state, *g.sp));
    for (int p = 0; p < kPortCount; ++p)
        if (g.ports[p]) c.presets.ports[p] = static_cast<std::uint8_t>(draw(state, *g.ports[p]));
    // Later blocks win where blocks meet; the memory presets are then cut
    // into blocks that do not overlap.
    std::uint8_t memory[kMemorySize] = {};
    // Tells a byte that was drawn as 0 from one that no block touched.
    bool set[kMemorySize] = {};
    for (const GeneratedBlock& b : g.memory) {
        // A block placed at a register sees the length that an earlier block stored in it, so the
        // order of the blocks matters. At address 250 a count of 10 is cut to 6.
        const int address = b.atRegister >= 0 ? registers[b.atRegister] : b.address;
        std::int64_t count = draw(state, b.count);
        count = std::min<std::int64_t>(count, kMemorySize - address);  // never past address 255
        // A register holds one byte, and a length of 256 would be stored as 0. The length replaces
        // any value drawn for that register before.
        if (b.lengthIn >= 0) {
            count = std::min<std::int64_t>(count, 255);
            c.presets.registers[b.lengthIn] = static_cast<std::uint8_t>(count);
            registers[b.lengthIn] = static_cast<std::uint8_t>(count);
        }
        for (std::int64_t i = 0; i < count; ++i) {
            memory[address + i] = static_cast<std::uint8_t>(draw(state, b.values));
            set[address + i] = true;
        }
    }
    c.presets.memory = markedBlocks(memory, set);
    for (int p = 0; p < kPortCount; ++p) {
        if (!g.inputs[p]) continue;
        const std::int64_t count = draw(state, g.inputs[p]->count);
        for (std::int64_t i = 0; i < count; ++i)
            c.presets.inputs[p].push_back(static_cast<std::uint8_t>(draw(state, g.inputs[p]->values)));
    }
    // The keys hold group names without repeats, so two entries that each name one register add
    // "registers" once. The values are filled in later by takeFromReference, which gets the full
    // `compare` entries.
    c.expect.keys = {"end"};
    for (const std::string& text : g.compare) {
        ReferenceKey key;
        parseReferenceKey(text, key);
        if (std::find(c.expect.keys.begin(), c.expect.keys.end(), key.key) == c.expect.keys.end()) c.expect.keys.push_back(key.key);
    }
    return c;
}

}  // namespace

// The order is fixed: step limit, seeds, reference, written cases, generated cases. A second call
// on a prepared exercise returns at once, so generated cases are not appended twice. `prepared` is
// set only on success; after an error the exercise keeps what was filled in so far.
CasesError prepareExercise(Exercise& exercise, std::optional<std::string_view> referenceText, bool referenceIsImage,
                           std::optional<std::uint64_t> seed) {
    if (exercise.prepared) return {};
    // What one submission may cost, counted before anything runs.
    std::uint64_t total = 0;
    for (const Case& c : exercise.cases) total += c.maxSteps;
    for (const Generator& g : exercise.generators) total += static_cast<std::uint64_t>(g.count) * g.maxSteps;
    if (total > kMaxTotalSteps)
        return error("the cases may run " + std::to_string(total) +
                     " steps in all on one submission, more than 1000000000: lower max_steps or count");
    const std::uint64_t base = seed.value_or(0);
    // A seed passed by the caller replaces even those written in the cases file; without one, only
    // the seeds not given are derived, from base 0, and are the same each time. This comes before
    // the reference runs, because they use these starts.
    for (std::size_t i = 0; i < exercise.cases.size(); ++i)
        if (exercise.cases[i].randomSeed && (seed || !exercise.cases[i].seedGiven)) exercise.cases[i].randomSeed = mix(base, i + 1) >> 1;
    // A reference that is given is assembled even when no case needs it, so
    // that one that does not assemble never goes unnoticed.
    if (!referenceText && !exercise.needsReference()) {
        exercise.prepared = true;
        return {};
    }
    if (!referenceText) return error("the reference " + exercise.reference + " is needed and was not given");
    Reference reference;
    if (referenceIsImage) {
        reference.image.assign(referenceText->begin(), referenceText->end());
        reference.end = std::min<std::size_t>(reference.image.size(), kMemorySize);
    } else {
        assembler::AssembleOptions options;
        options.fileIn = exercise.reference;
        options.withDiagnostics = true;
        const assembler::AssembleResult a = assembler::assemble(*referenceText, options);
        if (a.status != exit_status::kOk) {
            std::string first;
            for (const assembler::Diagnostic& d : a.diagnostics)
                if (d.severity == assembler::Severity::kError) {
                    first = ": line " + std::to_string(d.line) + ": " + d.message;
                    break;
                }
            return error("the reference " + exercise.reference + " does not assemble" + first);
        }
        reference.image.assign(a.image.begin(), a.image.end());
        // Takes the maximum, so the end is right even when entries are not in address order: an
        // entry of 2 bytes at address 10 ends at 12.
        for (const assembler::ListingEntry& e : a.listing) {
            reference.lines.push_back({e.address, e.size, e.sourceLine});
            reference.end = std::max<std::size_t>(reference.end, static_cast<std::size_t>(e.address + e.size));
        }
    }
    for (Case& c : exercise.cases)
        if (!c.expect.fromReference.empty())
            if (CasesError e = takeFromReference(c, c.expect.fromReference, reference); !e.message.empty()) return e;
    // Holds written names first and then each generated one, so a clash of either kind is found.
    // Two generators both named "sum" would clash at "sum 1".
    std::vector<std::string> names;
    for (const Case& c : exercise.cases) names.push_back(c.name);
    for (std::size_t gi = 0; gi < exercise.generators.size(); ++gi) {
        const Generator& g = exercise.generators[gi];
        // With a seed from the caller, a generator's cases depend on its position in the list;
        // otherwise its own seed alone decides them.
        const std::uint64_t generatorSeed = seed ? mix(*seed, gi + 1) : g.seed;
        for (int k = 1; k <= g.count; ++k) {
            Case c = drawCase(g, static_cast<int>(gi + 1), k, generatorSeed);
            if (std::find(names.begin(), names.end(), c.name) != names.end())
                return error("the generated case " + inQuotes(c.name) + " has the name of another case", g.line);
            if (CasesError e = takeFromReference(c, g.compare, reference); !e.message.empty()) return e;
            names.push_back(c.name);
            exercise.cases.push_back(std::move(c));
        }
    }
    exercise.prepared = true;
    return {};
}

}  // namespace zorvi::corrector

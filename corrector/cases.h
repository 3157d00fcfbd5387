// The cases of one exercise, as a cases file (TOML) describes them: for each
// case the machine it starts from (presets), how long it may run, and what
// the run must leave behind (expectations). Reading a cases file is text in,
// an Exercise or an error with its line and column out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processor_state.h"

namespace zorvi::corrector {

// The step limit of a case that neither it nor [exercise] sets.
inline constexpr std::uint64_t kDefaultMaxSteps = 100000;
// The largest step limit of a case, and of all the cases of an exercise
// together (what one submission may cost), so that no cases file can make
// a grading run for hours.
inline constexpr std::uint64_t kMaxStepLimit = 10000000;
inline constexpr std::uint64_t kMaxTotalSteps = 1000000000;

// How a run ended.
enum class End : std::uint8_t {
    kStop,           // the machine met STOP
    kUnimplemented,  // the machine met a code that is no instruction
    kLimit,          // the step limit ran out first
};
// "stop", "unimplemented" or "limit", as cases files write them.
const char* endName(End end);

// Who may see a case in a report meant for students. The console and CSV
// reports, which are the teacher's, show every case.
enum class Visibility : std::uint8_t {
    kVisible,         // always
    kHidden,          // never
    kAfterDueDate,    // once the assignment's due date has passed
    kAfterPublished,  // once the teacher has published the grades
};
// "visible", "hidden", "after_due_date" or "after_published", as cases files
// and Gradescope write them.
const char* visibilityName(Visibility visibility);

// Whether the grader measures which instructions of a submission its cases ran.
enum class CoverageMode : std::uint8_t {
    kOff,      // not measured
    kReport,   // the lines no case ran are reported
    kRequire,  // and a submission with such lines loses the coverage expectation
};

// Consecutive bytes from an address.
struct MemoryBlock {
    std::uint8_t address = 0;
    std::vector<std::uint8_t> bytes;  // address + size never passes 256
};

// The machine a case starts from: powered on with the submission's image,
// R0 to R3 cleared, then these set.
struct Presets {
    std::optional<std::uint8_t> registers[4];  // R0 to R3
    std::optional<std::uint8_t> sp;
    std::optional<std::uint8_t> flags[3];  // S, Z, C (0 or 1): set only by a random start
    std::optional<std::uint8_t> ports[kPortCount];
    std::vector<MemoryBlock> memory;
    // What an outside device hands to IN on each port, in order; after the
    // last one the port keeps its value. Empty: no device on that port.
    std::vector<std::uint8_t> inputs[kPortCount];
};

enum Flag { kFlagIndexS = 0, kFlagIndexZ = 1, kFlagIndexC = 2 };

// What the run must leave behind. Unset entries are not checked.
struct Expectations {
    End end = End::kStop;
    std::optional<std::uint8_t> registers[4];  // R0 to R3
    std::optional<std::uint8_t> pc;
    std::optional<std::uint8_t> sp;
    std::optional<std::uint8_t> rsi;
    std::optional<std::uint8_t> flags[3];  // S, Z, C: 0 or 1
    std::optional<std::uint8_t> ports[kPortCount];
    // Every value written to the port, in order (an empty list: no write).
    std::optional<std::vector<std::uint8_t>> writes[kPortCount];
    // How many times IN read the port (ports 0 to 9).
    std::optional<std::uint64_t> reads[kPortCount];
    std::vector<MemoryBlock> memory;  // in address order
    std::optional<std::uint64_t> maxSteps;  // ran in at most this many steps (steps_at_most)
    // The expectations taken from the reference's run on the same start, as
    // written: "end", "registers", "registers.R3", "flags", "rsi", "ports",
    // "writes", "reads", "memory", "memory.200-203", "steps". Filled in by
    // prepareExercise, which sets the fields above from the run.
    std::vector<std::string> fromReference;
    // The expectation keys the case checks, each one share of a partial
    // case's points: "end" always, then every key of [case.expect] and the
    // first word of every from_reference entry, in that order, each once.
    std::vector<std::string> keys;
};

struct Case {
    std::string name;
    // "1" for the first [[case]]; "2.3" for the third case drawn by the
    // second [[generate]] (the cases and the generators are numbered apart).
    std::string number;
    std::string description;  // shown with the case
    std::string feedback;     // shown when it fails (Markdown)
    Visibility visibility = Visibility::kVisible;
    bool partial = false;     // each expectation key scores its share of the points
    // A random start: R0 to R3, the flags and every memory byte that neither
    // the image nor the presets set come from this seed (below 2^63).
    std::optional<std::uint64_t> randomSeed;
    bool seedGiven = false;  // the cases file sets the seed ([[case]] seed): only --seed replaces it
    double points = 1;
    std::uint64_t maxSteps = kDefaultMaxSteps;  // the step limit of the run
    Presets presets;
    Expectations expect;
    int line = 0;  // of its [[case]] header
};

// A closed range of values drawn uniformly per generated case.
struct Range {
    std::int64_t low = 0;
    std::int64_t high = 0;
};

// memory = { "R1" = { count = [1, 10], values = [0, 255], length_in = "R2" } }
// or { 200 = { ... } }: a block of `count` random bytes at a fixed address or
// at the value a register starts with.
struct GeneratedBlock {
    int address = -1;       // 0 to 255, or -1 when `atRegister` gives it
    int atRegister = -1;    // 0 to 3
    Range count{1, 1};
    Range values{0, 255};
    int lengthIn = -1;      // 0 to 3: the register that is given the block's length
};

// inputs = { 3 = { count = [1, 5], values = [0, 255] } }
struct GeneratedInputs {
    Range count{1, 1};
    Range values{0, 255};
};

// One [[generate]]: `count` cases drawn at random and judged against the
// reference's run on the same start.
struct Generator {
    std::string name;
    std::string description;
    std::string feedback;
    int count = 1;
    double points = 1;  // each
    std::uint64_t seed = 0;
    Visibility visibility = Visibility::kVisible;
    bool randomize = false;
    std::uint64_t maxSteps = kDefaultMaxSteps;
    std::optional<Range> registers[4];  // R0 to R3
    std::optional<Range> sp;
    std::optional<Range> ports[kPortCount];
    std::vector<GeneratedBlock> memory;
    std::optional<GeneratedInputs> inputs[kPortCount];
    std::vector<std::string> compare;  // as from_reference writes them
    int line = 0;
};

struct Exercise {
    std::string name;
    std::uint64_t maxSteps = kDefaultMaxSteps;
    // The teacher's solution: a path relative to the cases file's folder, as
    // written; empty when there is none.
    std::string reference;
    Visibility visibility = Visibility::kVisible;  // of the cases that set none
    bool randomize = false;                        // of the cases that set nothing
    CoverageMode coverage = CoverageMode::kOff;
    std::string leaderboard;  // "" or "steps"
    // The [[case]] tables in file order, then (after prepareExercise) the
    // generated cases; names unique.
    std::vector<Case> cases;
    std::vector<Generator> generators;
    bool prepared = false;  // prepareExercise has drawn the generated cases and run the reference
    double maxPoints() const;
    // True when a case or generator needs the reference.
    bool needsReference() const;
};

// The largest number of points a case (or each generated case) may have.
inline constexpr double kMaxPoints = 1000000;
// The most cases one [[generate]] may draw, and all of them together.
inline constexpr int kMaxGenerated = 1000;
inline constexpr int kMaxGeneratedTotal = 10000;

// One entry of from_reference or compare, read: the key and, for
// "registers.R3" (index 3; PC 4, SP 5), "flags.Z" (0 S, 1 Z, 2 C),
// "ports.3", "writes.3", "reads.3" and "memory.200-203", what it narrows to.
struct ReferenceKey {
    std::string key;  // "end", "registers", "flags", "rsi", "ports", "writes", "reads", "memory", "steps"
    int first = -1;   // -1: the whole key
    int last = -1;
};
// Reads "registers.R3" and the like; false when `text` is none of them.
bool parseReferenceKey(std::string_view text, ReferenceKey& out);

struct CasesError {
    std::string message;
    int line = 0;    // 1-based; 0 when the error has no place in the file
    int column = 0;  // 1-based
};

struct ReadCasesResult {
    bool ok = false;
    Exercise exercise;  // when ok
    CasesError error;   // when not
};

// Reads the text of a cases file. `sourceName` names it in no message (the
// caller formats the error with formatCasesError) but an exercise without a
// name is called after it.
ReadCasesResult readCases(std::string_view text, std::string_view sourceName);

// "ERROR path:line:column: message" (without the place when it has none).
std::string formatCasesError(std::string_view path, const CasesError& error);

}  // namespace zorvi::corrector

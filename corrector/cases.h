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

// How a run ended.
enum class End : std::uint8_t {
    kStop,           // the machine met STOP
    kUnimplemented,  // the machine met a code that is no instruction
    kLimit,          // the step limit ran out first
};
// "stop", "unimplemented" or "limit", as cases files write them.
const char* endName(End end);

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
    std::vector<MemoryBlock> memory;  // in address order
    std::optional<std::uint64_t> maxSteps;  // ran in at most this many steps
};

struct Case {
    std::string name;
    double points = 1;
    std::uint64_t maxSteps = kDefaultMaxSteps;  // the step limit of the run
    Presets presets;
    Expectations expect;
    int line = 0;  // of its [[case]] header
};

struct Exercise {
    std::string name;
    std::uint64_t maxSteps = kDefaultMaxSteps;
    std::vector<Case> cases;  // in file order, at least one, names unique
    double maxPoints() const;
};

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

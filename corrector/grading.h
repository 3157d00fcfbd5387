// The grading core: a case run on a memory image, the run checked against
// the case's expectations, a submission (source text or image) graded on
// every case of an exercise. Nothing here reads a file, looks at the clock
// or prints: results in, results out, so graders may run side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cases.h"
#include "zorvi/simulator.h"

namespace zorvi::corrector {

// The values written to one port during a run.
struct PortWrites {
    std::uint64_t count = 0;           // every write
    std::vector<std::uint8_t> values;  // the first ones, as many as the check needs
};

// What one run left behind.
//
// Steps are instruction cycles: every call of the machine's step counts as
// one, and so does the cycle that meets STOP or a code that is no
// instruction (the one that ends the run). A program whose first byte is
// STOP runs 1 step. A run with limit N ends with kLimit after N cycles
// when none of them met STOP or an unimplemented code. WAIT and NOP do not
// pause here: only their cycle counts.
struct RunOutcome {
    End end = End::kLimit;
    std::uint64_t steps = 0;
    ProcessorState cpu;                   // the machine at the end
    simulator::StepResult last;           // the last step (at STOP or an unimplemented code: that one)
    PortWrites writes[kPortCount];
    std::uint64_t reads[kPortCount] = {};  // IN instructions that read each port
    Presets start;                        // every value the run started from that a fresh machine lacks
    // How many times the machine ran an instruction at each address (when
    // RunOptions::countExecuted).
    std::vector<std::uint64_t> executed;
};

struct RunOptions {
    bool countExecuted = false;
    // Where the submission's own bytes end: a random start leaves the bytes
    // below it to the image. Defaults to the image's size.
    std::optional<std::size_t> imageEnd;
    // Keep every write of every port, up to this many per port (the
    // reference's run, whose writes become expectations).
    std::size_t keepAllWrites = 0;
};

// Runs `image` (loaded by the machine's rule) from the presets of `c` for at
// most c.maxSteps steps. Writes are kept for the ports whose writes the
// case checks (one more than it expects, so a longer list shows); the
// others are only counted.
RunOutcome runCase(const Case& c, const std::uint8_t* image, std::size_t size, const RunOptions& options = {});

// One expectation that the run did not meet.
struct Failure {
    std::string what;      // "end", "register R0", "flag Z", "port 1", "writes to port 0", "reads of port 3", "memory 200 to 202", "steps"
    std::string expected;  // "stop", "15", "[1, 2, 3]", "none", "at most 100"
    std::string came;      // what the run left in its place
    std::string key;       // the expectation key it belongs to: "end", "registers", "flags", "rsi", "ports", "writes", "reads", "memory", "steps"
};

// The longest list a failure shows in full; a longer one shows this many
// values and then how many there are.
inline constexpr std::size_t kListShown = 32;

struct CaseResult {
    // The case, as the reports name and show it (copied from the exercise,
    // so a writer needs only the result).
    std::string name;
    std::string number;       // "1", "2.3"
    std::string description;
    std::string feedback;     // Markdown, shown when the case failed
    Visibility visibility = Visibility::kVisible;
    double maxPoints = 0;

    bool ran = false;     // false: the submission was not run (it did not assemble or could not be read)
    bool passed = false;  // every expectation met
    double points = 0;    // earned: all or nothing, or the shares of the keys met in a partial case
    End end = End::kLimit;
    std::uint64_t steps = 0;
    std::vector<Failure> failures;  // in the order of the cases file's keys: end, registers, flags, rsi, ports, writes, reads, memory, steps

    // What the run started from beyond a fresh machine: the presets, with a
    // random start's values filled in, and the seed of that start.
    Presets start;
    std::optional<std::uint64_t> seed;
    // For a failed case, the arguments after the image that make zorvi
    // repeat the run and print the state the grader saw (empty for a
    // passed one): "--quiet", "--no-wait",
    // "--max-steps", "N", "--reg", "R1=200", ..., "--state", "-".
    std::vector<std::string> reproduce;
};

// "[1, 2, 3]", or "none" when `count` is 0; beyond kListShown values, that
// many and then the count: "[1, 2, ..., 32, ...] (40 writes)".
std::string valuesText(const std::vector<std::uint8_t>& values, std::size_t count, const char* unit);

// The bytes of `memory` (256) at the addresses marked in `set`, as blocks of
// consecutive addresses in address order.
std::vector<MemoryBlock> markedBlocks(const std::uint8_t* memory, const bool* set);

// "zorvi IMAGE ARGS..." with each argument quoted for a POSIX shell when it
// needs it.
std::string reproduceCommand(const CaseResult& result, std::string_view image);

// Source lines of a submission that no case ran.
struct LineSpan {
    int first = 0;
    int last = 0;
    std::string reason;  // "no case takes the branch at line 13"
};

struct Coverage {
    bool measured = false;  // the exercise asks for it and the submission was graded from source
    bool required = false;  // coverage = "require": every instruction must run
    // Per address, how many times some case ran an instruction there
    // (summed over the cases); 256 entries when measured.
    std::vector<std::uint64_t> executed;
    int instructions = 0;     // instructions of the submission's source
    int instructionsRun = 0;  // of those, how many some case ran
    std::vector<LineSpan> neverRan;  // in line order
    bool complete() const { return instructionsRun == instructions; }
};

// "lines 14-17 never ran: no case takes the branch at line 13", "line 9 never ran: ..."
std::string lineSpanText(const LineSpan& span);

// The exercise-level value a leaderboard ranks the submissions by.
struct LeaderboardEntry {
    std::string name;   // "steps"
    double value = 0;
    std::string order;  // "asc": lower ranks first; "desc"
};

// Checks a run against the expectations of `c`.
CaseResult checkCase(const Case& c, const RunOutcome& run);

struct SubmissionResult {
    std::string name;  // as given on the command line
    bool graded = false;  // false: it did not assemble or could not be read, and scores 0
    std::vector<std::string> diagnostics;  // why it was not graded: the line where the assembly stopped and its diagnostics, or the read error
    std::vector<CaseResult> cases;  // one per case of the exercise, in order
    double score = 0;
    double maxScore = 0;
    Coverage coverage;
    std::optional<LeaderboardEntry> leaderboard;  // when [exercise] leaderboard is set and the submission was graded
    // Every case passed and, with coverage = "require", every instruction ran.
    bool passedAll() const;
};

// One instruction of an assembled source: where it lies and the source
// line it came from (the coverage maps addresses back to lines with it).
struct InstructionLine {
    int address = 0;
    int size = 1;
    int line = 0;
};

// Every case run on an image. `lines` (from the source it was assembled
// from, or null for an image handed in as such) lets the coverage name
// source lines and sets where the program's bytes end for a random start.
SubmissionResult gradeImage(const Exercise& exercise, std::string name, const std::uint8_t* image, std::size_t size,
                            const std::vector<InstructionLine>* lines = nullptr);
// A submission's source assembled in memory (nothing is written anywhere)
// and graded; one that does not assemble scores 0 with its diagnostics.
SubmissionResult gradeSource(const Exercise& exercise, std::string name, std::string_view source);
// A submission that could not be graded at all.
SubmissionResult notGraded(const Exercise& exercise, std::string name, std::vector<std::string> diagnostics);

// Makes an exercise ready to grade with: gives the random starts their
// seeds (`seed` overrides every seed of the file), draws the generated
// cases, and runs the reference (its source, or its image when
// `referenceIsImage`) on every case that needs it, turning from_reference
// and compare into literal expectations. A reference that does not
// assemble (whether a case needs it or not), or does not stop within the
// max_steps of a case that needs it, is an error of the cases file. An
// exercise that needs no reference may pass none.
CasesError prepareExercise(Exercise& exercise, std::optional<std::string_view> reference, bool referenceIsImage,
                           std::optional<std::uint64_t> seed);

}  // namespace zorvi::corrector

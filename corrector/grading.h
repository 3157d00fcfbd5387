// The grading core: a case run on a memory image, the run checked against
// the case's expectations, a submission (source text or image) graded on
// every case of an exercise. Nothing here reads a file, looks at the clock
// or prints: results in, results out, so graders may run side by side.
#pragma once

#include <cstddef>
#include <cstdint>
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
};

// Runs `image` (loaded by the machine's rule) from the presets of `c` for at
// most c.maxSteps steps. Writes are kept for the ports whose writes the
// case checks (one more than it expects, so a longer list shows); the
// others are only counted.
RunOutcome runCase(const Case& c, const std::uint8_t* image, std::size_t size);

// One expectation that the run did not meet.
struct Failure {
    std::string what;      // "end", "register R0", "flag Z", "port 1", "writes to port 0", "memory 200 to 202", "steps"
    std::string expected;  // "stop", "15", "[1, 2, 3]", "none", "at most 100"
    std::string came;      // what the run left in its place
};

struct CaseResult {
    bool ran = false;     // false: the submission was not run (it did not assemble or could not be read)
    bool passed = false;  // every expectation met
    double points = 0;    // earned: the case's points when passed, else 0
    End end = End::kLimit;
    std::uint64_t steps = 0;
    std::vector<Failure> failures;  // in the order of the cases file's keys: end, registers, flags, rsi, ports, writes, memory, steps
};

// Checks a run against the expectations of `c`.
CaseResult checkCase(const Case& c, const RunOutcome& run);

struct SubmissionResult {
    std::string name;  // as given on the command line
    bool graded = false;  // false: it did not assemble or could not be read, and scores 0
    std::vector<std::string> diagnostics;  // why it was not graded: the line where the assembly stopped and its diagnostics, or the read error
    std::vector<CaseResult> cases;  // one per case of the exercise, in order
    double score = 0;
    bool passedAll() const;
};

// Every case run on an image.
SubmissionResult gradeImage(const Exercise& exercise, std::string name, const std::uint8_t* image, std::size_t size);
// A submission's source assembled in memory (nothing is written anywhere)
// and graded; one that does not assemble scores 0 with its diagnostics.
SubmissionResult gradeSource(const Exercise& exercise, std::string name, std::string_view source);
// A submission that could not be graded at all.
SubmissionResult notGraded(const Exercise& exercise, std::string name, std::vector<std::string> diagnostics);

}  // namespace zorvi::corrector

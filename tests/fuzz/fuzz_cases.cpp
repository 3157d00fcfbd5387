// The cases-file reader on any text, every key of a course's exercise
// included, and what comes after a file that reads: the exercise prepared
// against a small reference (generated cases drawn, from_reference taken),
// a submission graded on it, every report built, and the students' copy
// read back. The properties: an error has a message and a place inside the
// text; an exercise keeps its bounds (points finite and at most 1,000,000,
// memory blocks inside memory, in order and apart); the reports are
// well-formed (no byte of a control character in the JUnit text, valid
// UTF-8 in the CSV); the students' copy reads back with the same visible
// cases.
//
// Every input is read; the stages after a file that reads run for one input
// in four (chosen by a hash of the text, so a finding reproduces): run for
// every one, they held the target near 5,000 executions a second on one
// core, most of it libFuzzer weighing the many edges of the reports.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cases.h"
#include "fuzz_support.h"
#include "grading.h"
#include "report.h"
#include "students_copy.h"

using fuzzsupport::fuzzFail;
using namespace zorvi::corrector;

namespace {

// The reference: IN 3; OUT 1; STOP. Two cycles and STOP, whatever the case.
const std::uint8_t kReference[] = {205, 3, 206, 1, 170};
// The submission: STOP at once, so that no step limit costs time.
const std::uint8_t kSubmission[] = {170};
// Beyond this many generated cases, the exercise is only read: drawing
// thousands of cases costs the fuzzer time and finds nothing new.
constexpr int kMostGenerated = 64;
// The presets may overwrite the submission's STOP and the reference's code,
// and then every run goes on to its step limit: 100,000 steps by default,
// two runs a case. Inputs that did so kept a long run at a few hundred
// executions a second. The limits the file sets are read and checked as
// written; the runs here stop at kMostStepsPerRun (a limit reached is
// still a limit reached), and an exercise whose runs could take more than
// kMostSteps in all is only read.
constexpr std::uint64_t kMostStepsPerRun = 1000;
constexpr std::uint64_t kMostSteps = 100000;

void checkBlocks(const std::vector<MemoryBlock>& blocks) {
    int end = 0;
    for (const MemoryBlock& b : blocks) {
        if (b.bytes.empty() || b.address + b.bytes.size() > 256) fuzzFail("a memory block runs past memory");
        if (b.address < end) fuzzFail("memory blocks overlap or are out of order");
        end = b.address + static_cast<int>(b.bytes.size());
    }
}

int lineCount(std::string_view text) {
    int lines = 1;
    for (const char c : text) lines += c == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ReadCasesResult read = readCases(text, "fuzz.toml");
    if (!read.ok) {
        if (read.error.message.empty()) fuzzFail("an error without a message");
        if (read.error.line < 0 || read.error.line > lineCount(text) || read.error.column < 0)
            fuzzFail("an error placed outside the text");
        return 0;
    }
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    if (hash % 4 != 0) return 0;
    Exercise exercise = read.exercise;
    int generated = 0;
    std::uint64_t steps = 0;  // what the reference and the submission may run
    for (Case& c : exercise.cases) {
        c.maxSteps = std::min(c.maxSteps, kMostStepsPerRun);
        steps += c.maxSteps;
    }
    for (Generator& g : exercise.generators) {
        g.maxSteps = std::min(g.maxSteps, kMostStepsPerRun);
        generated += g.count;
        steps += static_cast<std::uint64_t>(g.count) * g.maxSteps;
    }
    if (generated > kMostGenerated || steps > kMostSteps) return 0;

    const CasesError prepared = prepareExercise(
        exercise, std::string_view(reinterpret_cast<const char*>(kReference), sizeof kReference), true, std::nullopt);
    if (!prepared.message.empty()) return 0;  // a reference that writes too much, a name twice
    if (exercise.cases.empty()) fuzzFail("an exercise without cases");
    for (const Case& c : exercise.cases) {
        if (!std::isfinite(c.points) || c.points < 0 || c.points > kMaxPoints) fuzzFail("points out of bounds");
        checkBlocks(c.presets.memory);
        checkBlocks(c.expect.memory);
        if (c.expect.keys.empty() || c.expect.keys.front() != "end") fuzzFail("a case without its end share");
    }
    // Step limits are the file's to set; the submission stops at once.
    const SubmissionResult result = gradeImage(exercise, "fuzz \x1b\xff.bin", kSubmission, sizeof kSubmission);
    if (!std::isfinite(result.score) || result.score < 0 || result.score > result.maxScore + 1e-6)
        fuzzFail("a score out of bounds");

    const std::string junit = junitReport(exercise, {result});
    for (const char c : junit)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') fuzzFail("a control character in JUnit");
    if (junit.find("\xEF\xBF\xBF") != std::string::npos || junit.find("\xEF\xBF\xBE") != std::string::npos)
        fuzzFail("U+FFFE or U+FFFF in JUnit");
    const std::string csv = csvReport(exercise, {result});
    if (validUtf8(csv) != csv) fuzzFail("CSV that is not UTF-8");
    const std::string console = consoleReport(exercise, {result});
    if (console.find('\x1b') != std::string::npos) fuzzFail("an escape byte in the console report");

    const std::string copy = studentsCopy(exercise);
    const ReadCasesResult back = readCases(copy, "copy.toml");
    std::size_t visible = 0;
    for (const Case& c : exercise.cases) visible += c.visibility == Visibility::kVisible && c.number.find('.') == std::string::npos;
    if (visible == 0) return 0;  // a copy without cases is no cases file
    if (!back.ok) fuzzFail("the students' copy does not read back");
    if (back.exercise.cases.size() != visible) fuzzFail("the students' copy lost or gained a case");
    return 0;
}

// Cases run on hand-assembled images: how steps are counted and runs end,
// the presets and inputs, the writes kept, and every expectation's failure
// as the reports show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.h"
#include "grading.h"

using namespace zorvi::corrector;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value. A
// text that does not parse is therefore reported here and whatever exercise came back is still
// returned, so callers must not count on it holding any cases.
Exercise exerciseFrom(const std::string& toml) {
    const ReadCasesResult r = readCases(toml, "test.toml");
    EXPECT_TRUE(r.ok) << formatCasesError("test.toml", r.error);
    return r.exercise;
}

// One case: `body` holds its keys after the name.
Case caseFrom(const std::string& body) {
    // The body follows the name inside the same [[case]] table, so its bare keys belong to the
    // case. Once the body opens [case.expect], every later bare key belongs to that table, so case
    // keys such as inputs or ports have to come first.
    const Exercise e = exerciseFrom("[[case]]\nname = \"c\"\n" + body);
    // After a failed parse there may be no case to index. The default Case lets the test go on,
    // with the failure already recorded by exerciseFrom.
    return e.cases.empty() ? Case{} : e.cases[0];
}

RunOutcome run(const Bytes& image, const std::string& body) {
    return runCase(caseFrom(body), image.data(), image.size());
}

// Codes used below.
constexpr std::uint8_t kStop = 170, kNop = 169, kJmp = 193, kMovToR0 = 208, kOut = 206, kIn = 205,
                       kStoreR0 = 216, kWait = 220;

struct StepRow {
    const char* what;
    Bytes image;
    std::uint64_t limit;
    End end;
    std::uint64_t steps;
    // Where the program counter stands when the run ends: on the STOP itself, but past an
    // unimplemented code and its operand. STOP at address 0 leaves 0, while code 80 at address 0
    // leaves 1.
    int pc;
};

// The two rows around the limit fix the boundary. With NOP, NOP, STOP a limit of 3 still executes
// the STOP and ends as a stop, while a limit of 2 ends with the counter already on address 2 and
// the STOP not executed. The empty image shows the counter wrapping at 256: 300 one-byte steps end
// at 44.
TEST(Grading, StepsCountEveryCycleTheLastIncluded) {
    const std::vector<StepRow> table = {
        {"STOP at once is one step", {kStop}, 10, End::kStop, 1, 0},
        {"two NOPs and STOP", {kNop, kNop, kStop}, 10, End::kStop, 3, 2},
        {"STOP met on the last cycle allowed", {kNop, kNop, kStop}, 3, End::kStop, 3, 2},
        {"one cycle short of STOP", {kNop, kNop, kStop}, 2, End::kLimit, 2, 2},
        {"a loop runs to the limit", {kJmp, 0}, 1000, End::kLimit, 1000, 0},
        {"an unimplemented one-byte code", {80}, 10, End::kUnimplemented, 1, 1},
        {"an unimplemented two-byte code takes its operand", {kNop, 221, 7}, 10, End::kUnimplemented, 2, 3},
        // 1000 WAIT 255 would take over four minutes if the grader slept.
        {"WAIT does not pause", {kWait, 255, kJmp, 0}, 2000, End::kLimit, 2000, 0},
        {"an empty image is MOV R0,R0 everywhere", {}, 300, End::kLimit, 300, 300 % 256},
    };
    for (const StepRow& row : table) {
        SCOPED_TRACE(row.what);
        // The limit goes in as the case's own max_steps key, which cuts the run off. The key of
        // the same name under [case.expect] is only compared after the run.
        const RunOutcome r = run(row.image, "max_steps = " + std::to_string(row.limit) + "\n");
        EXPECT_EQ(r.end, row.end);
        EXPECT_EQ(r.steps, row.steps);
        EXPECT_EQ(r.cpu.xPC, row.pc);
    }
}

TEST(Grading, PresetsAreInPlaceBeforeTheFirstStep) {
    // JMP 0 forever, unless the memory preset puts STOP at address 0.
    const RunOutcome r = run({kJmp, 0}, R"(
registers = { R0 = 1, R1 = 2, R2 = 3, R3 = 4, SP = 100 }
ports = { 0 = 5, 9 = 6 }
memory = { 0 = 170, 255 = 77 }
max_steps = 50
)");
    // The image alone would loop through all 50 steps and end at the limit. A stop after one step
    // shows that the memory preset is laid over the image, replacing the 193 at address 0, and not
    // the other way round.
    EXPECT_EQ(r.end, End::kStop);
    EXPECT_EQ(r.steps, 1u);
    EXPECT_EQ(Bytes(r.cpu.REG, r.cpu.REG + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(r.cpu.xSP, 100);
    EXPECT_EQ(r.cpu.puertos[0], 5);
    EXPECT_EQ(r.cpu.puertos[9], 6);
    EXPECT_EQ(r.cpu.memoria[255], 77);  // the image never fills 255; a preset can
    EXPECT_EQ(r.cpu.memoria[1], 0);     // the image's operand byte stays

    // Without presets: the machine as zorvi starts it.
    const RunOutcome plain = run({kStop}, "");
    EXPECT_EQ(Bytes(plain.cpu.REG, plain.cpu.REG + 4), (Bytes{0, 0, 0, 0}));
    // The stack pointer starts at the top of memory, not at zero like the registers.
    EXPECT_EQ(plain.cpu.xSP, 255);
}

TEST(Grading, InputsFeedEachInAndThePortKeepsTheLast) {
    // Three times IN (3),R0 and OUT R0,(0), then STOP.
    const Bytes image = {kIn, 3, kOut, 0, kIn, 3, kOut, 0, kIn, 3, kOut, 0, kStop};
    const RunOutcome fed = run(image, "inputs = { 3 = [4, 5] }\n[case.expect]\nwrites = { 0 = [4, 5, 5] }\n");
    // Two inputs serve three reads: the first IN takes 4, the second 5, and the third finds the
    // list used up and reads 5 again.
    EXPECT_EQ(fed.writes[0].count, 3u);
    EXPECT_EQ(fed.writes[0].values, (Bytes{4, 5, 5}));
    EXPECT_EQ(fed.cpu.puertos[3], 5);

    // A port preset without a device is read as it is.
    const RunOutcome preset = run(image, "ports = { 3 = 9 }\n[case.expect]\nwrites = { 0 = [9, 9, 9] }\n");
    EXPECT_EQ(preset.writes[0].values, (Bytes{9, 9, 9}));
}

TEST(Grading, WritesAreKeptAsFarAsTheCheckNeedsAndCountedToTheEnd) {
    // MOV 7,R0, then OUT R0,(1) and JMP 2 forever: 50 writes in 101 steps.
    const Exercise e = exerciseFrom(R"(
[[case]]
name = "c"
max_steps = 101
[case.expect]
end = "limit"
writes = { 1 = [7] }
)");
    // The jump goes back to address 2, the OUT, so MOV runs once. That leaves 100 of the 101
    // steps, shared equally by OUT and JMP.
    const Bytes image = {kMovToR0, 7, kOut, 1, kJmp, 2};
    const RunOutcome r = runCase(e.cases[0], image.data(), image.size());
    EXPECT_EQ(r.writes[1].count, 50u);
    // As many as a report shows (kListShown) when the check needs fewer.
    EXPECT_EQ(r.writes[1].values, Bytes(kListShown, 7));
    const CaseResult checked = checkCase(e.cases[0], r);
    // The case expects the end to be the limit, so the endless loop is no failure in itself and
    // only the writes are left to fail.
    ASSERT_EQ(checked.failures.size(), 1u);
    EXPECT_EQ(checked.failures[0].what, "writes to port 1");
    EXPECT_EQ(checked.failures[0].expected, "[7]");
    std::string shown;
    // Built from kListShown so that the expected text follows the constant if it changes.
    for (std::size_t i = 0; i < kListShown; ++i) shown += "7, ";
    EXPECT_EQ(checked.failures[0].came, "[" + shown + "...] (50 writes)");
}

// MOV 15,R0; OUT R0,(0); MOV R0,(210); STOP: 4 steps, ends with PC 6.
const Bytes kProgram = {kMovToR0, 15, kOut, 0, kStoreR0, 210, kStop};

CaseResult checkProgram(const std::string& expect) {
    // points must stand before the [case.expect] header, or it would be read as an expectation.
    // The caller's text lands under that header, so a max_steps passed here is a bound checked
    // afterwards and does not cut the four-step run short.
    const Case c = caseFrom("points = 3\n[case.expect]\n" + expect);
    return checkCase(c, runCase(c, kProgram.data(), kProgram.size()));
}

// One expectation of each kind, all met at once. The memory list at 4 reads the program's own last
// three bytes, and the empty list for port 1 demands that nothing was written there.
TEST(Grading, ARunThatMeetsEveryExpectationPasses) {
    const CaseResult r = checkProgram(R"(
end = "stop"
registers = { R0 = 15, R1 = 0, PC = 6, SP = 255 }
flags = { S = 0, Z = 0, C = 0 }
rsi = 0
ports = { 0 = 15, 1 = 0 }
writes = { 0 = [15], 1 = [] }
memory = { 210 = [15], 4 = [216, 210, 170] }
max_steps = 4
)");
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(r.passed);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.points, 3);
    EXPECT_EQ(r.end, End::kStop);
    EXPECT_EQ(r.steps, 4u);
}

// The text of one expectation that kProgram does not meet, with the three strings its single
// failure must carry.
struct FailureRow {
    const char* expect;
    struct {
        const char* what;
        const char* expected;
        const char* came;
    } failure;
};

// The rows also fix how values are normalised for the reports: r3 is shown as R3, true as 1, a
// lone 3 as the list [3], an empty list as none, and a memory list as the range of addresses it
// covers.
TEST(Grading, EachUnmetExpectationSaysWhatWasExpectedAndWhatCame) {
    const std::vector<FailureRow> table = {
        {"end = \"limit\"", {"end", "limit", "stop (at address 6 after 4 steps)"}},
        {"registers = { R0 = 14 }", {"register R0", "14", "15"}},
        {"registers = { r3 = 1 }", {"register R3", "1", "0"}},
        {"registers = { PC = 7 }", {"register PC", "7", "6"}},
        {"registers = { SP = 0 }", {"register SP", "0", "255"}},
        {"flags = { Z = 1 }", {"flag Z", "1", "0"}},
        {"flags = { S = true }", {"flag S", "1", "0"}},
        {"rsi = 1", {"RSI", "1", "0"}},
        {"ports = { 0 = 16 }", {"port 0", "16", "15"}},
        {"writes = { 0 = [15, 15] }", {"writes to port 0", "[15, 15]", "[15]"}},
        {"writes = { 0 = [] }", {"writes to port 0", "none", "[15]"}},
        {"writes = { 1 = 3 }", {"writes to port 1", "[3]", "none"}},
        {"memory = { 210 = 16 }", {"memory 210", "16", "15"}},
        {"memory = { 208 = [0, 0, 0] }", {"memory 208 to 210", "[0, 0, 0]", "[0, 0, 15]"}},
        {"max_steps = 3", {"steps", "at most 3", "4"}},
    };
    for (const FailureRow& row : table) {
        SCOPED_TRACE(row.expect);
        const CaseResult r = checkProgram(std::string(row.expect) + "\n");
        EXPECT_FALSE(r.passed);
        // A case gives all its points or none: the one unmet expectation costs all 3.
        EXPECT_EQ(r.points, 0);
        ASSERT_EQ(r.failures.size(), 1u);
        EXPECT_EQ(r.failures[0].what, row.failure.what);
        EXPECT_EQ(r.failures[0].expected, row.failure.expected);
        EXPECT_EQ(r.failures[0].came, row.failure.came);
    }
}

TEST(Grading, FailuresComeInTheOrderOfTheKeysAndEndsSayWhere) {
    // The keys are written here in the reverse of the order the failures must come in, so the
    // order cannot be taken from the text of the cases file.
    const CaseResult several = checkProgram("max_steps = 1\nmemory = { 210 = 1 }\nregisters = { R0 = 1 }\nend = \"limit\"\n");
    std::vector<std::string> order;
    for (const Failure& f : several.failures) order.push_back(f.what);
    EXPECT_EQ(order, (std::vector<std::string>{"end", "register R0", "memory 210", "steps"}));

    const Bytes unimplemented = {80};
    // A case without any expectation still fails when the run does not end in a STOP, which is why
    // both checks below find a failure.
    const Case c = caseFrom("");
    EXPECT_EQ(checkCase(c, runCase(c, unimplemented.data(), 1)).failures[0].came,
              "unimplemented (code 80 at address 0 after 1 step)");
    const Bytes loop = {kJmp, 0};
    const Case limited = caseFrom("max_steps = 1000\n");
    EXPECT_EQ(checkCase(limited, runCase(limited, loop.data(), 2)).failures[0].came,
              "limit (still running after 1000 steps)");
}

TEST(Grading, ASubmissionScoresThePointsOfTheCasesItPasses) {
    const Exercise e = exerciseFrom(R"(
[[case]]
name = "right"
points = 2.5
expect = { registers = { R0 = 15 } }
[[case]]
name = "wrong"
expect = { registers = { R0 = 16 } }
[[case]]
name = "also right"
points = 0.5
expect = { ports = { 0 = 15 } }
)");
    const SubmissionResult s = gradeImage(e, "p.bin", kProgram.data(), kProgram.size());
    EXPECT_TRUE(s.graded);
    EXPECT_EQ(s.name, "p.bin");
    ASSERT_EQ(s.cases.size(), 3u);
    EXPECT_TRUE(s.cases[0].passed);
    EXPECT_FALSE(s.cases[1].passed);
    EXPECT_TRUE(s.cases[2].passed);
    // 2.5 and 0.5 add up to 3 exactly in binary floating point, so no tolerance is needed. The
    // failed case adds nothing.
    EXPECT_EQ(s.score, 3);
    EXPECT_FALSE(s.passedAll());

    const SubmissionResult none = notGraded(e, "x.asm", {"cannot be read: No such file or directory"});
    EXPECT_FALSE(none.graded);
    EXPECT_EQ(none.score, 0);
    // A submission that could not be graded still carries one result per case, marked as not run,
    // so its report can list the same cases as any other.
    ASSERT_EQ(none.cases.size(), 3u);
    EXPECT_FALSE(none.cases[0].ran);
    EXPECT_FALSE(none.cases[0].passed);
    EXPECT_FALSE(none.passedAll());
}

}  // namespace

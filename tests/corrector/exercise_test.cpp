// The keys that make a course's exercise: descriptions and feedback,
// visibility, partial credit, reads, random starts, a reference with
// from_reference and generated cases, coverage, and the students' copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cases.h"
#include "grading.h"
#include "report.h"
#include "students_copy.h"

using namespace zorvi::corrector;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the text and goes no further: from_reference entries are still names and [[generate]]
// blocks have not yet become cases. Tests that grade against a reference need prepared() or their
// own call of prepareExercise.
Exercise exerciseFrom(const std::string& toml) {
    const ReadCasesResult r = readCases(toml, "test.toml");
    EXPECT_TRUE(r.ok) << formatCasesError("test.toml", r.error);
    return r.exercise;
}

// Ready to grade with `reference` (a source) as the teacher's solution.
Exercise prepared(const std::string& toml, const std::string& reference = "", std::optional<std::uint64_t> seed = {}) {
    Exercise e = exerciseFrom(toml);
    // An empty string stands for having no reference and becomes nullopt, so a default call also
    // shows that the exercise can do without one. When a seed is given, it takes the place of
    // those in the file.
    const CasesError error =
        prepareExercise(e, reference.empty() ? std::nullopt : std::optional<std::string_view>(reference), false, seed);
    // An empty message is how prepareExercise reports success.
    EXPECT_EQ(error.message, "");
    return e;
}

// The teacher's solution of "the largest of port 3 and the R2 bytes at R1, in R3 and on port 1".
const std::string kMaxSolution = R"(        in 3
        mov r0,r3
#loop
        mov (r1+),r0
        cmp r0,r3
        jns #smaller
        mov r0,r3
#smaller
        dec r2
        jnz #loop
        mov r3,r0
        out 1
        stop
        end
)";

// The exercise is read but not prepared, so solution.asm is just a name here and no solution has
// to exist. What is checked is the stored form of each key, before a reference or a generator is
// put to use.
TEST(CourseKeys, EveryKeyIsRead) {
    const Exercise e = exerciseFrom(R"(
[exercise]
name = "Max"
reference = "solution.asm"
visibility = "hidden"
coverage = "require"
leaderboard = "steps"
[[case]]
name = "four values"
points = 2
description = "R1 = 200"
feedback = "Use `CMP`."
visibility = "after_published"
partial = true
randomize = true
registers = { R1 = 200, R2 = 4 }
memory = { 200 = [9, 77, 3, 50] }
[case.expect]
registers = { R3 = 77 }
reads = { 3 = 1 }
steps_at_most = 60
from_reference = ["writes", "memory.200-203"]
[[case]]
name = "plain"
[[generate]]
name = "random tables"
count = 3
points = 0.5
seed = 7
registers = { R1 = [100, 200] }
memory = { "R1" = { count = [1, 10], values = [0, 255], length_in = "R2" } }
inputs = { 3 = { count = [1, 5], values = [0, 9] } }
compare = ["registers.R3", "writes"]
)");
    EXPECT_EQ(e.reference, "solution.asm");
    EXPECT_EQ(e.coverage, CoverageMode::kRequire);
    EXPECT_EQ(e.leaderboard, "steps");
    // The three cases of the generator are not there yet; they are added by prepareExercise.
    ASSERT_EQ(e.cases.size(), 2u);
    const Case& c = e.cases[0];
    EXPECT_EQ(c.number, "1");
    EXPECT_EQ(c.description, "R1 = 200");
    EXPECT_EQ(c.feedback, "Use `CMP`.");
    EXPECT_EQ(c.visibility, Visibility::kAfterPublished);
    EXPECT_EQ(e.cases[1].visibility, Visibility::kHidden) << "the exercise's default";
    EXPECT_EQ(e.cases[1].number, "2");
    EXPECT_TRUE(c.partial);
    // The seed is already fixed when the file is read, so a case that asks for randomize can be
    // repeated without a seed from outside.
    EXPECT_TRUE(c.randomSeed.has_value());
    EXPECT_FALSE(e.cases[1].randomSeed.has_value());
    EXPECT_EQ(c.expect.reads[3], 1u);
    // steps_at_most fills the same field as max_steps in [case.expect].
    EXPECT_EQ(c.expect.maxSteps, 60u);
    EXPECT_EQ(c.expect.fromReference, (std::vector<std::string>{"writes", "memory.200-203"}));
    // The keys are the shares of a partial case. "end" is among them although the text does not
    // write it, because a case expects STOP by default. "writes" and "memory" come from
    // from_reference, with the range 200-203 cut down to its kind. The list has an order of its
    // own, not that of the file.
    EXPECT_EQ(c.expect.keys, (std::vector<std::string>{"end", "registers", "writes", "reads", "memory", "steps"}));
    ASSERT_EQ(e.generators.size(), 1u);
    const Generator& g = e.generators[0];
    EXPECT_EQ(g.count, 3);
    EXPECT_EQ(g.points, 0.5);
    EXPECT_EQ(g.seed, 7u);
    ASSERT_TRUE(g.registers[1].has_value());
    EXPECT_EQ(g.registers[1]->low, 100);
    EXPECT_EQ(g.registers[1]->high, 200);
    ASSERT_EQ(g.memory.size(), 1u);
    // The key "R1" is no fixed address: the block goes wherever the drawn R1 points, and length_in
    // makes R2 hold the drawn length.
    EXPECT_EQ(g.memory[0].atRegister, 1);
    EXPECT_EQ(g.memory[0].lengthIn, 2);
    ASSERT_TRUE(g.inputs[3].has_value());
    EXPECT_EQ(g.inputs[3]->count.high, 5);
    EXPECT_EQ(g.compare, (std::vector<std::string>{"registers.R3", "writes"}));
}

TEST(CourseKeys, EachFaultIsReportedAtItsPlace) {
    struct Bad {
        const char* text;
        int line, column;
        const char* message;
    };
    const std::string ref = "[exercise]\nreference = \"s.asm\"\n";
    const std::vector<Bad> table = {
        {"[[case]]\nname = \"a\"\nvisibility = \"secret\"\n", 3, 14, "visibility must be \"visible\", \"hidden\""},
        {"[[case]]\nname = \"a\"\npartial = 1\n", 3, 11, "partial must be true or false"},
        {"[[case]]\nname = \"a\"\npoints = 1e70\n", 3, 10, "at most 1000000"},
        {"[[case]]\nname = \"a\"\npoints = 1e308\n", 3, 10, "at most 1000000"},
        {"[[case]]\nname = \"a\"\npoints = inf\n", 3, 10, "at most 1000000"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nrsi = 200\n", 4, 7, "rsi: 200 is no RSI value (0 to 3)"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nreads = { 10 = 1 }\n", 4, 11, "\"10\" is no port"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nreads = { 3 = -1 }\n", 4, 15, "reads.3 must be 0 or more"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nsteps_at_most = 5\nmax_steps = 5\n", 5, 13, "write only steps_at_most"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nfrom_reference = [\"writes\"]\n", 1, 1, "names no reference"},
        {"[[generate]]\nname = \"g\"\ncompare = [\"writes\"]\n", 1, 1, "needs a reference"},
        {"[exercise]\ncoverage = \"all\"\n[[case]]\nname = \"a\"\n", 2, 12, "coverage must be \"off\", \"report\" or \"require\""},
        {"[exercise]\nleaderboard = \"bytes\"\n[[case]]\nname = \"a\"\n", 2, 15, "leaderboard must be \"steps\""},
        {"[exercise]\nrandomise = true\n[[case]]\nname = \"a\"\n", 2, 1, "unknown key \"randomise\" in [exercise]"},
        {"[[case]]\nname = \"a\"\nmax_steps = 9223372036854775807\n", 3, 13, "max_steps must be at most 10000000"},
    };
    // Faults that can show only once a reference is named; without it the missing reference would
    // be reported instead. The bounds tested are a generator count from 1 to 1000 and an input
    // count from 0 to 256. An entry that [case.expect] also sets by hand is refused, as the two
    // could disagree.
    const std::vector<Bad> withReference = {
        {"[[case]]\nname = \"a\"\n[case.expect]\nfrom_reference = [\"register\"]\n", 6, 19, "\"register\" is nothing from_reference can take"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nfrom_reference = [\"memory.9-3\"]\n", 6, 19, "\"memory.9-3\" is nothing"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nfrom_reference = [\"writes\", \"writes\"]\n", 6, 29, "given twice"},
        {"[[case]]\nname = \"a\"\n[case.expect]\nwrites = { 1 = [3] }\nfrom_reference = [\"writes\"]\n", 7, 18,
         "[case.expect] sets it too"},
        {"[[generate]]\nname = \"g\"\ncount = 0\ncompare = [\"writes\"]\n", 5, 9, "count must lie from 1 to 1000"},
        {"[[generate]]\nname = \"g\"\ncompare = [\"writes\"]\nregisters = { R1 = [9, 3] }\n", 6, 20, "with low at most high"},
        {"[[generate]]\nname = \"g\"\ncompare = [\"writes\"]\nmemory = { R1 = { count = 3, length_in = \"R7\" } }\n", 6, 42,
         "length_in must name R0 to R3"},
        {"[[generate]]\nname = \"g\"\ncompare = [\"writes\"]\nmemory = { R1 = { size = 3 } }\n", 6, 19,
         "unknown key \"size\" in memory.R1"},
        {"[[generate]]\nname = \"g\"\n", 3, 1, "needs compare"},
        {"[[generate]]\nname = \"g\"\ncompare = [\"writes\"]\ninputs = { 3 = { count = [1, 300] } }\n", 6, 26,
         "inputs.3.count must lie from 0 to 256"},
        {"[[generate]]\nname = \"g\"\ncompare = [\"writes\"]\nseeds = 3\n", 6, 1, "unknown key \"seeds\" in [[generate]]"},
        {"[[generate]]\ncompare = [\"writes\"]\n", 3, 1, "a [[generate]] needs a name"},
    };
    auto check = [](const std::string& text, const Bad& bad) {
        SCOPED_TRACE(text);
        const ReadCasesResult r = readCases(text, "cases.toml");
        // Inside the lambda a failed ASSERT leaves just this call, so the remaining rows are still
        // checked.
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.line, bad.line);
        EXPECT_EQ(r.error.column, bad.column);
        EXPECT_NE(r.error.message.find(bad.message), std::string::npos) << r.error.message;
    };
    for (const Bad& bad : table) check(bad.text, bad);
    for (const Bad& bad : withReference) check(ref + bad.text, bad);
}

// IN 3; IN 3; MOV 5,R1; IN (R1),R0 (port 5); MOV 9,R0; OUT 1; STOP.
const Bytes kReader = {205, 3, 205, 3, 209, 5, 174, 208, 9, 206, 1, 170};

// The program reads port 3 twice and port 5 once, the latter through R1. Of the three expectations
// only the one for port 3 is missed, and 0 = 0 is met because port 0 is not read.
TEST(CourseKeys, ReadsCountEveryInOfAPort) {
    const Exercise e = exerciseFrom(R"(
[[case]]
name = "c"
inputs = { 3 = [1, 2] }
[case.expect]
reads = { 3 = 1, 5 = 1, 0 = 0 }
)");
    const RunOutcome run = runCase(e.cases[0], kReader.data(), kReader.size());
    EXPECT_EQ(run.reads[3], 2u);
    EXPECT_EQ(run.reads[5], 1u);
    const CaseResult r = checkCase(e.cases[0], run);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].what, "reads of port 3");
    EXPECT_EQ(r.failures[0].expected, "1");
    EXPECT_EQ(r.failures[0].came, "2");
    // "what" names the port, "key" names the expectation it belongs to. Partial scoring goes by
    // the key, so misses on several ports would still cost a single share.
    EXPECT_EQ(r.failures[0].key, "reads");
}

// The points are split evenly over the keys of the case, counting the implied "end". With 3 points
// and the keys end, registers and writes, each is worth 1, so a miss in registers leaves 3 * 2 / 3
// = 2. In the row with end = "limit" there are two keys and both are missed, which gives 0.
TEST(CourseKeys, APartialCaseScoresTheSharesOfTheKeysItMet) {
    struct Row {
        const char* expect;
        double points;  // of 3, kReader ends with R0 = 9, port 1 written 9 once, in 7 steps
    };
    const std::vector<Row> table = {
        {"registers = { R0 = 9 }\nwrites = { 1 = [9] }", 3},       // end, registers, writes: all met
        {"registers = { R0 = 8 }\nwrites = { 1 = [9] }", 2},       // registers missed
        {"registers = { R0 = 8, R1 = 4 }\nwrites = { 1 = [9] }", 2},  // two misses of one key cost one share
        {"registers = { R0 = 8 }\nwrites = { 1 = [8] }", 1},
        {"end = \"limit\"\nregisters = { R0 = 8 }", 0},
        {"registers = { R0 = 9 }\nsteps_at_most = 2", 2},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.expect);
        const Exercise e = exerciseFrom("[[case]]\nname = \"c\"\npoints = 3\npartial = true\n[case.expect]\n" +
                                        std::string(row.expect) + "\n");
        const CaseResult r = checkCase(e.cases[0], runCase(e.cases[0], kReader.data(), kReader.size()));
        EXPECT_DOUBLE_EQ(r.points, row.points);
        // Passed means full points; a case with some of its shares has still failed.
        EXPECT_EQ(r.passed, row.points == 3);
    }
    // Without partial, the same miss costs everything.
    const Exercise whole = exerciseFrom("[[case]]\nname = \"c\"\npoints = 3\n[case.expect]\nregisters = { R0 = 8 }\n");
    // One key of two is missed here too, but a case is all or nothing unless it says partial.
    EXPECT_EQ(checkCase(whole.cases[0], runCase(whole.cases[0], kReader.data(), kReader.size())).points, 0);
}

TEST(CourseKeys, ARandomStartIsSeededAndLeavesTheImageAndThePresets) {
    const std::string toml = R"(
[[case]]
name = "r"
randomize = true
registers = { R1 = 7 }
memory = { 100 = [1, 2] }
)";
    const Bytes image = {170, 170, 170, 170};  // STOP: the run changes nothing
    // a and b are read and prepared separately, so their equality shows that the seed comes from
    // the file's text and not from a shared generator or the clock. The third gets 99 in place of
    // that seed.
    const Exercise a = prepared(toml), b = prepared(toml), other = prepared(toml, "", 99);
    // The first byte is STOP, so the machine after the run is still the machine at the start and
    // can be compared directly.
    const RunOutcome ra = runCase(a.cases[0], image.data(), image.size());
    const RunOutcome rb = runCase(b.cases[0], image.data(), image.size());
    const RunOutcome ro = runCase(other.cases[0], image.data(), image.size());
    EXPECT_EQ(Bytes(ra.cpu.memoria, ra.cpu.memoria + 256), Bytes(rb.cpu.memoria, rb.cpu.memoria + 256)) << "one seed, one start";
    EXPECT_NE(Bytes(ra.cpu.memoria, ra.cpu.memoria + 256), Bytes(ro.cpu.memoria, ro.cpu.memoria + 256)) << "--seed draws another";
    // The image and the presets have to win over the random bytes: otherwise the program would be
    // overwritten, or the case would not start from what it states.
    EXPECT_EQ(Bytes(ra.cpu.memoria, ra.cpu.memoria + 4), image) << "the image is left alone";
    EXPECT_EQ(ra.cpu.memoria[100], 1);
    EXPECT_EQ(ra.cpu.memoria[101], 2);
    EXPECT_EQ(ra.cpu.REG[1], 7);
    // The start holds every random value and the presets, so that a report can repeat it.
    ASSERT_TRUE(ra.start.registers[0] && ra.start.registers[3] && ra.start.flags[0] && ra.start.flags[2]);
    // The ASSERT above makes these dereferences valid.
    EXPECT_EQ(*ra.start.registers[0], ra.cpu.REG[0]);
    EXPECT_EQ(*ra.start.registers[1], 7);
    std::size_t covered = 0;
    // Each recorded block is compared with the machine byte by byte, and the sizes are added up to
    // show that no address is left out.
    for (const MemoryBlock& block : ra.start.memory) {
        covered += block.bytes.size();
        for (std::size_t i = 0; i < block.bytes.size(); ++i) EXPECT_EQ(block.bytes[i], ra.cpu.memoria[block.address + i]);
    }
    // 256 addresses less the 4 of the image. The two preset bytes at 100 and 101 are included.
    EXPECT_EQ(covered, 252u) << "every byte after the image";
    // 16 random starts never all leave R0 at 0: the point of the key.
    int zero = 0;
    for (std::uint64_t s = 0; s < 16; ++s) zero += runCase(prepared(toml, "", s).cases[0], image.data(), image.size()).cpu.REG[0] == 0;
    // 0 is a fair draw for a single seed, so the test asks only that not all 16 give it.
    EXPECT_LT(zero, 16);
}

const std::string kWithReference = R"(
[exercise]
reference = "solution.asm"
max_steps = 500
[[case]]
name = "from the reference"
registers = { R1 = 200, R2 = 4 }
memory = { 200 = [9, 77, 3, 50] }
inputs = { 3 = [0] }
[case.expect]
from_reference = ["registers.R3", "writes", "memory", "reads.3"]
[[generate]]
name = "random table"
count = 20
points = 0.5
seed = 7
registers = { R1 = [100, 200] }
memory = { "R1" = { count = [1, 10], values = [0, 255], length_in = "R2" } }
inputs = { 3 = { count = 1, values = [0, 255] } }
compare = ["registers.R3", "writes"]
)";

TEST(Reference, FromReferenceBecomesTheReferencesLiteralValues) {
    // Preparing runs the reference on the case and stores what it left as plain values. With 0 on
    // port 3 and the block 9, 77, 3, 50 the largest is 77, which goes to R3 and to port 1.
    const Exercise e = prepared(kWithReference, kMaxSolution);
    const Expectations& x = e.cases[0].expect;
    EXPECT_EQ(x.registers[3], 77);
    EXPECT_FALSE(x.registers[0].has_value()) << "only what the entry names";
    ASSERT_TRUE(x.writes[1].has_value());
    EXPECT_EQ(*x.writes[1], Bytes{77});
    // The entry for port 0 must be present and empty. If it were absent, a program that also
    // writes to port 0 would pass unnoticed.
    ASSERT_TRUE(x.writes[0].has_value());
    EXPECT_TRUE(x.writes[0]->empty()) << "\"writes\" holds every port: no write to port 0";
    EXPECT_EQ(x.reads[3], 1u);
    // "memory": the bytes the case sets (the reference changes none).
    ASSERT_EQ(x.memory.size(), 1u);
    EXPECT_EQ(x.memory[0].address, 200);
    EXPECT_EQ(x.memory[0].bytes, (Bytes{9, 77, 3, 50}));
}

// The expected values are worked out a second time in the test itself, so the reference's run is
// checked against an independent result and not against itself.
TEST(Reference, GeneratedCasesAreDrawnFromTheirSeedAndJudgedByTheReference) {
    const Exercise e = prepared(kWithReference, kMaxSolution);
    // The written case keeps index 0 and the 20 generated ones follow it, which is why the loop
    // below can use k both as index and as the number in the name.
    ASSERT_EQ(e.cases.size(), 21u);
    EXPECT_DOUBLE_EQ(e.maxPoints(), 1 + 20 * 0.5);
    for (int k = 1; k <= 20; ++k) {
        const Case& c = e.cases[k];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.number, "1." + std::to_string(k));
        EXPECT_EQ(c.name, "random table " + std::to_string(k));
        // Without this check the dereferences below would be undefined when a register was not
        // drawn.
        ASSERT_TRUE(c.presets.registers[1] && c.presets.registers[2]);
        EXPECT_GE(*c.presets.registers[1], 100);
        EXPECT_LE(*c.presets.registers[1], 200);
        // The block lies at R1 and R2 holds its length.
        ASSERT_EQ(c.presets.memory.size(), 1u);
        EXPECT_EQ(c.presets.memory[0].address, *c.presets.registers[1]);
        // This is the effect of length_in: the program learns the block's length from R2, so the
        // two must agree in each case.
        EXPECT_EQ(c.presets.memory[0].bytes.size(), *c.presets.registers[2]);
        ASSERT_EQ(c.presets.inputs[3].size(), 1u);
        // What the reference leaves: the largest of the input and the block.
        std::uint8_t largest = c.presets.inputs[3][0];
        for (const std::uint8_t b : c.presets.memory[0].bytes) largest = std::max(largest, b);
        EXPECT_EQ(c.expect.registers[3], largest);
        EXPECT_EQ(c.expect.writes[1], Bytes{largest});
    }
    // The same seed draws the same cases; --seed draws others.
    const Exercise again = prepared(kWithReference, kMaxSolution);
    // 12345 overrides the seed = 7 of the [[generate]] block.
    const Exercise reseeded = prepared(kWithReference, kMaxSolution, 12345);
    int same = 0, differ = 0;
    // Starts at 1 because the written case is the same under any seed. The comparisons are bools
    // added up as 0 or 1.
    for (std::size_t i = 1; i < e.cases.size(); ++i) {
        same += again.cases[i].presets.memory[0].bytes == e.cases[i].presets.memory[0].bytes;
        differ += reseeded.cases[i].presets.memory[0].bytes != e.cases[i].presets.memory[0].bytes;
    }
    EXPECT_EQ(same, 20);
    // Two seeds may draw the same short block by chance, so a few equal ones are allowed here. For
    // the same seed above, all 20 must match.
    EXPECT_GT(differ, 15);

    // A wrong program (the smaller instead of the larger) loses the generated points.
    std::string wrong = kMaxSolution;
    // The blank after js keeps the replacement as long as the "jns" it replaces. The branch is
    // turned around and nothing else in the source moves.
    wrong.replace(wrong.find("jns"), 3, "js ");
    const SubmissionResult r = gradeSource(e, "wrong.asm", wrong);
    const SubmissionResult right = gradeSource(e, "right.asm", kMaxSolution);
    EXPECT_TRUE(right.passedAll());
    // 1 for the written case and 20 * 0.5 for the generated ones.
    EXPECT_DOUBLE_EQ(right.score, 11);
    // A bound and not an exact score: on a table whose values are all equal, the wrong program
    // would give the right answer.
    EXPECT_LT(r.score, 5);
}

TEST(Reference, AReferenceThatFailsIsAnErrorOfTheCasesFile) {
    struct Row {
        const char* reference;
        const char* message;
        int line;
    };
    const std::vector<Row> table = {
        {"        mov r9,r0\n        stop\n        end\n", "the reference solution.asm does not assemble: line 1", 0},
        {"#l\n        jmp #l\n        end\n", "the reference does not stop within 500 steps on case \"from the reference\"", 5},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.reference);
        Exercise e = exerciseFrom(kWithReference);
        // Called directly and not through prepared(), which would count the error as a failure.
        const CasesError error = prepareExercise(e, std::string_view(row.reference), false, std::nullopt);
        EXPECT_NE(error.message.find(row.message), std::string::npos) << error.message;
        EXPECT_EQ(error.line, row.line);
    }
    Exercise e = exerciseFrom(kWithReference);
    EXPECT_NE(prepareExercise(e, std::nullopt, false, std::nullopt).message, "") << "a reference is needed";
    // No exercise may make one submission run more than 10^9 steps.
    Exercise costly = exerciseFrom(
        "[exercise]\nreference = \"s.asm\"\nmax_steps = 10000000\n[[case]]\nname = \"a\"\n[[generate]]\nname = \"g\"\n"
        "count = 100\ncompare = [\"writes\"]\n");
    // The limit of 10000000 steps applies to 1 written and 100 generated cases: 101 * 10000000 =
    // 1010000000, just over the bound.
    EXPECT_NE(prepareExercise(costly, std::string_view(kMaxSolution), false, std::nullopt).message.find(
                  "the cases may run 1010000000 steps in all on one submission"),
              std::string::npos);
    // A reference that no case needs is still assembled.
    Exercise plain = exerciseFrom("[exercise]\nreference = \"s.asm\"\n[[case]]\nname = \"a\"\n");
    // The only case takes nothing from the reference, yet the unknown register R9 must still be
    // reported.
    EXPECT_NE(prepareExercise(plain, std::string_view("        mov r9,r0\n        end\n"), false, std::nullopt).message.find(
                  "does not assemble"),
              std::string::npos);
}

TEST(Reference, MemoryFromARandomStartIsOnlyWhatTheCaseSetsAndTheReferenceChanged) {
    // The reference stores R3 at 100; a random start fills the rest.
    Exercise e = exerciseFrom(R"(
[exercise]
reference = "s.asm"
[[case]]
name = "r"
randomize = true
registers = { R3 = 7 }
memory = { 50 = [1, 2] }
[case.expect]
from_reference = ["memory"]
)");
    // The store to address 100 is the one change the reference makes to memory.
    ASSERT_EQ(prepareExercise(e, std::string_view("        mov r3,(100)\n        stop\n        end\n"), false, std::nullopt).message, "");
    const std::vector<MemoryBlock>& m = e.cases[0].expect.memory;
    // One block for the preset at 50 and one for the changed byte at 100. The other bytes of the
    // random start are left out, since they are no result of the program.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].address, 50);
    EXPECT_EQ(m[0].bytes, (Bytes{1, 2}));
    EXPECT_EQ(m[1].address, 100);
    EXPECT_EQ(m[1].bytes, Bytes{7});
    // A longer right program passes: its code lies where the random bytes were.
    const SubmissionResult r = gradeSource(e, "long.asm", "        mov 0,r0\n        mov 0,r0\n        mov r3,(100)\n        stop\n        end\n");
    EXPECT_TRUE(r.passedAll()) << (r.cases[0].failures.empty() ? "" : r.cases[0].failures[0].what);
}

TEST(CourseKeys, TheLeaderboardValueIsTheStepsOfEveryCase) {
    const Exercise e = exerciseFrom("[exercise]\nleaderboard = \"steps\"\n[[case]]\nname = \"a\"\n[[case]]\nname = \"b\"\n"
                                    "[case.expect]\nend = \"limit\"\n");
    const Bytes image = {169, 169, 170};  // NOP, NOP, STOP: 3 steps
    const SubmissionResult r = gradeImage(e, "p.bin", image.data(), image.size());
    ASSERT_TRUE(r.leaderboard.has_value());
    EXPECT_EQ(r.leaderboard->name, "steps");
    // 3 steps in each of the two cases. Case "b" expects "limit" while the program stops, so it
    // fails, but its steps count all the same.
    EXPECT_EQ(r.leaderboard->value, 6);
    EXPECT_EQ(r.leaderboard->order, "asc");
    // Without the leaderboard key there is no value at all.
    EXPECT_FALSE(gradeImage(exerciseFrom("[[case]]\nname = \"a\"\n"), "p.bin", image.data(), image.size()).leaderboard);
}

TEST(Coverage, TheLinesNoCaseRanAreNamedWithWhy) {
    // Line 3 branches to line 6 when R0 is 0; no case starts with R0 > 0.
    const std::string source =
        "        mov 0,r1\n"   // 1
        "        cmp 0\n"      // 2: Z := R0 = 0
        "        jz #zero\n"   // 3
        "        inc r1\n"     // 4
        "        inc r1\n"     // 5
        "#zero\n"
        "        stop\n"       // 7
        "        end\n";
    // The '%' is a placeholder that the loop replaces with the mode.
    const std::string toml = "[exercise]\ncoverage = \"%\"\n[[case]]\nname = \"zero\"\n";
    for (const char* mode : {"report", "require"}) {
        SCOPED_TRACE(mode);
        std::string text = toml;
        text.replace(text.find('%'), 1, mode);
        const SubmissionResult r = gradeSource(exerciseFrom(text), "s.asm", source);
        ASSERT_TRUE(r.coverage.measured);
        EXPECT_EQ(r.coverage.instructions, 6);
        EXPECT_EQ(r.coverage.instructionsRun, 4);
        ASSERT_EQ(r.coverage.neverRan.size(), 1u);
        EXPECT_EQ(lineSpanText(r.coverage.neverRan[0]), "lines 4-5 never ran: every case takes the branch at line 3");
        EXPECT_EQ(r.coverage.executed[0], 1u);
        // The case itself passes in both modes. Under "require" the lines that did not run are
        // enough to keep passedAll from being true.
        EXPECT_EQ(r.cases[0].passed, true);
        EXPECT_EQ(r.passedAll(), std::string(mode) == "report") << "require makes it an expectation";
    }
    // Taken by no case: the branch's target never runs.
    const std::string skipped = "        cmp 0\n        jnz #other\n        stop\n#other\n        inc r1\n        stop\n        end\n";
    const SubmissionResult s = gradeSource(exerciseFrom("[exercise]\ncoverage = \"report\"\n[[case]]\nname = \"z\"\n"), "t.asm", skipped);
    ASSERT_EQ(s.coverage.neverRan.size(), 1u);
    EXPECT_EQ(lineSpanText(s.coverage.neverRan[0]), "lines 5-6 never ran: no case takes the branch at line 2");
    // Off by default, and not measured for an image.
    EXPECT_FALSE(gradeSource(exerciseFrom("[[case]]\nname = \"z\"\n"), "t.asm", skipped).coverage.measured);
}

TEST(Coverage, EachReasonForLinesThatNeverRan) {
    struct Row {
        const char* source;
        const char* text;
    };
    const std::vector<Row> table = {
        {"        jmp #end\n        inc r1\n#end\n        stop\n        end\n", "line 2 never ran: nothing leads here after line 1"},
        {"        stop\n        inc r1\n        end\n", "line 2 never ran: nothing leads here after line 1"},
        {"        cmp 0\n        jz #end\n        inc r1\n#end\n        stop\n        end\n",
         "line 3 never ran: every case takes the branch at line 2"},
        {"        call #sub\n        stop\n#sub\n        jmp #back\n        inc r1\n#back\n        ret\n        end\n",
         "line 5 never ran: nothing leads here after line 4"},
    };
    // One plain case serves all rows. Its registers start at 0, which is what makes the JZ in the
    // third row jump.
    const Exercise e = exerciseFrom("[exercise]\ncoverage = \"report\"\n[[case]]\nname = \"z\"\n");
    for (const Row& row : table) {
        SCOPED_TRACE(row.source);
        const SubmissionResult r = gradeSource(e, "s.asm", row.source);
        ASSERT_EQ(r.coverage.neverRan.size(), 1u);
        EXPECT_EQ(lineSpanText(r.coverage.neverRan[0]), row.text);
    }
}

// The copy is checked in three stages: what its text must not contain, what it holds when read
// back, and whether it grades programs as the teacher's exercise does.
TEST(StudentsCopy, HoldsTheVisibleCasesWithLiteralExpectations) {
    const std::string toml = R"(
[exercise]
name = "Max"
reference = "solution.asm"
max_steps = 500
[[case]]
name = "visible one"
points = 2
partial = true
description = "four values"
feedback = "Use CMP"
registers = { R1 = 200, R2 = 4 }
memory = { 200 = [9, 77, 3, 50] }
inputs = { 3 = [0] }
[case.expect]
steps_at_most = 60
from_reference = ["registers", "writes", "reads"]
[[case]]
name = "secret"
visibility = "hidden"
registers = { R1 = 100, R2 = 1 }
memory = { 100 = [5] }
inputs = { 3 = [1] }
[case.expect]
registers = { R3 = 5 }
[[case]]
name = "random start"
randomize = true
registers = { R1 = 150, R2 = 2 }
memory = { 150 = [5, 6] }
inputs = { 3 = [1] }
[case.expect]
from_reference = ["writes"]
[[generate]]
name = "drawn"
count = 3
registers = { R1 = [100, 200], R2 = 1 }
compare = ["writes"]
)";
    const Exercise teacher = prepared(toml, kMaxSolution);
    const std::string copy = studentsCopy(teacher);
    // The copy is searched as plain text, so a leak in any key would be found. "reference" covers
    // both the reference key and from_reference.
    EXPECT_EQ(copy.find("secret"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("drawn"), std::string::npos);
    EXPECT_EQ(copy.find("reference"), std::string::npos);
    const ReadCasesResult back = readCases(copy, "copy.toml");
    ASSERT_TRUE(back.ok) << formatCasesError("copy.toml", back.error) << "\n" << copy;
    Exercise students = back.exercise;
    // Preparing without a reference must succeed: the values taken from it have to stand in the
    // copy as literals.
    ASSERT_EQ(prepareExercise(students, std::nullopt, false, std::nullopt).message, "");
    // The teacher's list holds seven cases: three written and three generated make six, and of
    // these the hidden one and the generated ones are dropped. Cases 0 and 1 of the copy are
    // therefore cases 0 and 2 of the teacher.
    ASSERT_EQ(students.cases.size(), 2u);
    EXPECT_TRUE(students.generators.empty());
    const Case& a = students.cases[0];
    const Case& t = teacher.cases[0];
    EXPECT_EQ(a.name, "visible one");
    EXPECT_EQ(a.points, 2);
    EXPECT_TRUE(a.partial);
    EXPECT_EQ(a.description, "four values");
    EXPECT_EQ(a.feedback, "Use CMP");
    EXPECT_EQ(a.maxSteps, 500u);
    // from_reference names "registers" as a whole, so all four must have become literal values.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(a.expect.registers[r], t.expect.registers[r]);
    EXPECT_EQ(a.expect.registers[3], 77);
    for (int p = 0; p < zorvi::kPortCount; ++p) {
        EXPECT_EQ(a.expect.writes[p], t.expect.writes[p]);
        EXPECT_EQ(a.expect.reads[p], t.expect.reads[p]);
    }
    EXPECT_EQ(a.expect.maxSteps, 60u);
    // A share is the points divided by the number of keys. A key lost or gained in the copy would
    // give students another partial score than the teacher's.
    EXPECT_EQ(a.expect.keys.size(), t.expect.keys.size()) << "the same shares of a partial case";
    // The expected writes were obtained from the start that this seed draws, so the copy has to
    // carry the seed along.
    EXPECT_EQ(students.cases[1].randomSeed, teacher.cases[2].randomSeed) << "the random start is the teacher's";
    // The copy grades as the teacher's visible cases do.
    std::string wrong = kMaxSolution;
    wrong.replace(wrong.find("jns"), 3, "js ");
    // The wrong program matters as much as the right one: the two exercises must also agree on
    // partial points and failures.
    for (const std::string& program : {kMaxSolution, wrong}) {
        const SubmissionResult mine = gradeSource(students, "p.asm", program);
        const SubmissionResult theirs = gradeSource(teacher, "p.asm", program);
        EXPECT_EQ(mine.cases[0].points, theirs.cases[0].points);
        // The indices differ because the hidden case lies between the two in the teacher's list.
        EXPECT_EQ(mine.cases[1].passed, theirs.cases[2].passed);
    }
    EXPECT_TRUE(gradeSource(students, "p.asm", kMaxSolution).passedAll());
}

}  // namespace

// zorviCorrector as a teacher runs it: the worked exercise graded end to
// end with every report, submissions that do not assemble, cannot be read
// or never stop, -j, the cases file's faults, and the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "run_program.h"

using testsupport::contains;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::runProgram;
using testsupport::snapshotDir;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Ends in a slash, so file names are appended directly. The joined path is both the argument and
// the text looked for in the reports, because the corrector prints a submission's name as it was
// given.
const std::string kExercise = std::string(ZORVI_EXAMPLES_DIR) + "/exercises/sum_table/";

RunResult grade(const TempDir& dir, const std::vector<std::string>& args) {
    return runIn(dir, ZORVI_CORRECTOR_BIN, args);
}

// The lines of the console report from "== <name>" up to the next empty line.
std::string section(const std::string& out, const std::string& name) {
    // The colon belongs to the search: it ties the match to the heading of a submission's own
    // report. A name that has no heading gives an empty string, on which a check that something is
    // absent passes by itself, so callers also check for text that must be there.
    const std::size_t at = out.find("== " + name + ":");
    if (at == std::string::npos) return "";
    // The cut is made before the empty line, so the last line of a section comes back without its
    // newline. With no empty line left, find gives npos and the huge count makes substr run to the
    // end of the output.
    return out.substr(at, out.find("\n\n", at) - at);
}

TEST(ZorviCorrector, GradesTheWorkedExerciseWithEveryReport) {
    TempDir dir;
    const RunResult r = grade(dir, {kExercise + "cases.toml", kExercise + "solution.asm", kExercise + "wrong_empty_table.asm",
                                    kExercise + "wrong_no_stop.asm", "--junit", "junit.xml", "--csv", "grades.csv"});
    // 1 means that grading went through and some submission lost a case. Errors of the run itself
    // end with 255, so the exact value matters here.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "Exercise \"Sum of a table\": 5 cases, 6 points\n")) << r.out;

    // The right one passes everything.
    const std::string right = section(r.out, kExercise + "solution.asm");
    EXPECT_TRUE(contains(right, "6 of 6 points\n")) << right;
    EXPECT_FALSE(contains(right, "FAIL"));

    // The do-while loop takes an empty table for 256 bytes, so it adds up
    // the whole memory: its code (142 205 3 3 148 66 183 195 4 8 206 0 170,
    // 1333) and the 9 at 200, 1342 in all, 62 modulo 256.
    const std::string empty = section(r.out, kExercise + "wrong_empty_table.asm");
    EXPECT_TRUE(contains(empty, "5 of 6 points\n")) << empty;
    EXPECT_TRUE(contains(empty, "   FAIL  empty table (0 of 1 point)\n"
                                "         register R0: expected 0, came 62\n"
                                "         writes to port 0: expected [0], came [62]\n"))
        << empty;
    // The first and the last FAIL are the same one. The check above has already shown that there
    // is at least one, so this cannot pass because none was found.
    EXPECT_EQ(empty.find("FAIL"), empty.rfind("FAIL")) << "only one case fails";

    // Without STOP it runs into the zeros after the code and round again:
    // every case ends at the limit of 5000 steps, writing port 0 each round.
    const std::string runaway = section(r.out, kExercise + "wrong_no_stop.asm");
    EXPECT_TRUE(contains(runaway, "0 of 6 points\n")) << runaway;
    std::size_t limits = 0;
    // Each turn searches from `at` and stores the new match there. The ++at steps off the start of
    // that match, without which the same one would be found for ever.
    for (std::size_t at = 0; (at = runaway.find("end: expected stop, came limit (still running after 5000 steps)", at)) !=
                             std::string::npos;
         ++at)
        ++limits;
    // One limit message for each of the 5 cases.
    EXPECT_EQ(limits, 5u) << runaway;
    // The comma and space after 15 are the point: the first round writes the right sum and further
    // writes follow it, so the right first value alone does not pass the case.
    EXPECT_TRUE(contains(runaway, "writes to port 0: expected [15], came [15, ")) << runaway;

    // It ends with the points of each submission.
    EXPECT_TRUE(contains(r.out, "\nPoints (1 of 3 submissions passed every case)\n"
                                "  6 of 6  " + kExercise + "solution.asm\n"
                                "  5 of 6  " + kExercise + "wrong_empty_table.asm\n"
                                "  0 of 6  " + kExercise + "wrong_no_stop.asm\n"))
        << r.out;
    const std::string last = "  0 of 6  " + kExercise + "wrong_no_stop.asm\n";
    // Compares the tail of the output, so any text printed after the last points line fails the
    // test.
    EXPECT_EQ(r.out.compare(r.out.size() - last.size(), last.size(), last), 0) << "the points come last";

    // Only the reports asked for are written: no debug.asm, no image.
    std::vector<std::string> files;
    // The directory was empty before the run, so the snapshot holds just what the corrector
    // created. The names are compared in order, which is why the expected list is alphabetical.
    for (const auto& [name, content] : snapshotDir(dir.path())) files.push_back(name);
    EXPECT_EQ(files, (std::vector<std::string>{"grades.csv", "junit.xml"}));

    const std::string csv = readFile(dir.file("grades.csv"));
    // One column for each case, in the order of the cases file, between the totals and a closing
    // note.
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "submission,score,max_score,three values,empty table,sum past 255 wraps,table at the top of memory,"
              "fifty values in time,note");
    // The case columns hold points, not pass marks: 2+1+1+1+1 gives the 6 in the score column. The
    // comma at the end belongs to the empty note, and the newline in front ties the match to the
    // start of a row.
    EXPECT_TRUE(contains(csv, "\n" + kExercise + "solution.asm,6,6,2,1,1,1,1,\n")) << csv;
    EXPECT_TRUE(contains(csv, "\n" + kExercise + "wrong_empty_table.asm,5,6,2,0,1,1,1,\n")) << csv;
    EXPECT_TRUE(contains(csv, "\n" + kExercise + "wrong_no_stop.asm,0,6,0,0,0,0,0,\n")) << csv;

    const std::string junit = readFile(dir.file("junit.xml"));
    // 3 submissions times 5 cases make 15 tests. The failures are 0 for the right one, 1 for the
    // empty table and 5 for the one without STOP, 6 in all.
    EXPECT_TRUE(contains(junit, "<testsuites name=\"Sum of a table\" tests=\"15\" failures=\"6\">")) << junit;
    // The element closes itself, so a passed case carries no failure or output inside it.
    EXPECT_TRUE(contains(junit, "<testcase classname=\"" + kExercise + "solution.asm\" name=\"three values\"/>"));
}

TEST(ZorviCorrector, GradescopeResultsOfOneSubmissionAndStatusZeroWhenAllPass) {
    TempDir dir;
    const RunResult r = grade(dir, {kExercise + "cases.toml", kExercise + "solution.asm", "--results", "results.json"});
    EXPECT_EQ(r.status, 0) << r.out;
    const nlohmann::json results = nlohmann::json::parse(readFile(dir.file("results.json")));
    EXPECT_EQ(results["score"], 6);
    // An ASSERT, because the checks below index into this array and mean nothing if it is shorter.
    ASSERT_EQ(results["tests"].size(), 5u);
    EXPECT_EQ(results["tests"][0]["name"], "three values");
    EXPECT_EQ(results["tests"][0]["max_score"], 2);
    EXPECT_EQ(results["tests"][0]["status"], "passed");

    // The second run shares the directory, so it writes to another file name and cannot be
    // mistaken for the results of the first.
    const RunResult wrong = grade(dir, {kExercise + "cases.toml", kExercise + "wrong_empty_table.asm", "--results", "r2.json"});
    EXPECT_EQ(wrong.status, 1);
    const nlohmann::json failed = nlohmann::json::parse(readFile(dir.file("r2.json")));
    EXPECT_EQ(failed["score"], 5);
    // Index 1 is the empty table, the second case of the file. Its one point is what separates
    // this score of 5 from 6.
    EXPECT_EQ(failed["tests"][1]["status"], "failed");
    EXPECT_TRUE(contains(failed["tests"][1]["output"].get<std::string>(), "register R0: expected 0, came "));
}

TEST(ZorviCorrector, SubmissionsThatCannotBeGradedScoreZeroAndTheOthersAreGraded) {
    TempDir dir;
    // R9 is no register: the assembler stops at line 4. The report gives
    // that line, then every diagnostic of the source, warnings too.
    writeFile(dir.file("broken.asm"), "/ broken\n#UNUSED\n        mov 5,r0\n        mov r0,r9\n        stop\n        end\n");
    // The length is given because the second byte is zero: built from the bare literal, the string
    // would stop there and the image would lose its operand.
    writeFile(dir.file("loop.bin"), std::string("\xc1\x00", 2));  // JMP 0
    ::mkdir(dir.file("folder.asm").c_str(), 0700);
    // The right solution comes last on purpose: its 6 points show that the run went on past each
    // of the four before it.
    const RunResult r = grade(dir, {kExercise + "cases.toml", "broken.asm", "missing.asm", "folder.asm", "loop.bin",
                                    kExercise + "solution.asm"});
    // A submission that cannot be graded counts as a failed one and gives 1. The run itself did
    // its work, so it is not 255.
    EXPECT_EQ(r.status, 1);

    const std::string broken = section(r.out, "broken.asm");
    // The whole section is compared, so an extra or missing diagnostic fails too. Column 16 is the
    // r of r9: eight spaces, then "mov r0," takes columns 9 to 15. The text ends at the caret
    // without a newline because section() cuts it there.
    EXPECT_EQ(broken, "== broken.asm: 0 of 6 points, not graded\n"
                      "         does not assemble: the error is on line 4\n"
                      "         broken.asm:2:1: warning: label `#UNUSED` is never used\n"
                      "         #UNUSED\n"
                      "         ^\n"
                      "         broken.asm:4:16: error: `R9` names no register: the registers are R0 to R3\n"
                      "                 mov r0,r9\n"
                      "                        ^");

    EXPECT_TRUE(contains(r.out, "== missing.asm: 0 of 6 points, not graded\n"
                                "         cannot be read: No such file or directory\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "== folder.asm: 0 of 6 points, not graded\n"
                                "         cannot be read: it is a directory\n"))
        << r.out;
    // An image is run as it is; this one never stops.
    EXPECT_TRUE(contains(section(r.out, "loop.bin"), "end: expected stop, came limit (still running after 5000 steps)"));
    EXPECT_TRUE(contains(r.out, "  6 of 6  " + kExercise + "solution.asm\n"));
}

TEST(ZorviCorrector, InParallelTheReportsAreTheSame) {
    TempDir dir;
    std::vector<std::string> args = {kExercise + "cases.toml"};
    const char* const sources[] = {"solution.asm", "wrong_empty_table.asm", "wrong_no_stop.asm"};
    for (int i = 0; i < 24; ++i) {
        const std::string name = "s" + std::to_string(i) + ".asm";
        // Every fourth submission jumps to a label that does not exist and so does not assemble.
        // That brings ungraded submissions into the comparison, and it keeps the index into the
        // three sources at 0 to 2.
        writeFile(dir.file(name), i % 4 == 3 ? std::string("        jmp #nowhere\n") : readFile(kExercise + sources[i % 4]));
        args.push_back(name);
    }
    // The two runs differ in -j and in the names of their report files. The console output is
    // compared whole further down, so it must not mention either.
    std::vector<std::string> one = args, four = args;
    one.insert(one.end(), {"-j", "1", "--junit", "j1.xml", "--csv", "c1.csv"});
    four.insert(four.end(), {"-j", "4", "--junit", "j4.xml", "--csv", "c4.csv"});
    const RunResult a = grade(dir, one);
    const RunResult b = grade(dir, four);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.out, a.out);
    // The right solution is used where i % 4 is 0, which is 6 of the 24. This also guards against
    // two outputs that agree only because both are empty.
    EXPECT_TRUE(contains(a.out, "Points (6 of 24 submissions passed every case)")) << a.out;
    EXPECT_EQ(readFile(dir.file("j4.xml")), readFile(dir.file("j1.xml")));
    EXPECT_EQ(readFile(dir.file("c4.csv")), readFile(dir.file("c1.csv")));
}

TEST(ZorviCorrector, AFaultInTheCasesFileGradesNothing) {
    TempDir dir;
    // The key R4 stands at column 15 of the third line, after "registers = { ", which is the
    // position the error has to give.
    writeFile(dir.file("bad.toml"), "[[case]]\nname = \"a\"\nregisters = { R4 = 1 }\n");
    const RunResult r = grade(dir, {"bad.toml", kExercise + "solution.asm", "--csv", "out.csv"});
    EXPECT_EQ(r.status, 255);
    // Nothing at all on the console: the fault is found before the first line of the report is
    // printed, and no CSV is left behind either.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR bad.toml:3:15: \"R4\" is no register here (R0 to R3, SP)\n");
    EXPECT_FALSE(testsupport::fileExists(dir.file("out.csv")));

    // The heading lacks its second closing bracket, so this is a fault of TOML itself and not of a
    // value in it.
    writeFile(dir.file("syntax.toml"), "[[case]\nname = \"a\"\n");
    const RunResult syntax = grade(dir, {"syntax.toml", kExercise + "solution.asm"});
    EXPECT_EQ(syntax.status, 255);
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // so. The wording after the line number is left open.
    EXPECT_EQ(syntax.err.rfind("ERROR syntax.toml:1:", 0), 0u) << syntax.err;

    // A missing cases file ends the run with 255, unlike a missing submission, which scores zero
    // while the others are graded.
    const RunResult missing = grade(dir, {"none.toml", kExercise + "solution.asm"});
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.err, "ERROR cannot read the cases file none.toml: No such file or directory\n");
}

// `message` is the whole first line of the error output, its newline included; the usage text that
// follows is checked apart.
struct UsageRow {
    std::vector<std::string> args;
    std::string message;
};

TEST(ZorviCorrector, UsageErrorsEndWith255AndRunNothing) {
    const std::string cases = kExercise + "cases.toml";
    const std::string solution = kExercise + "solution.asm";
    // The rows cover numbers just outside the range (0 for -j, -1 for --seed), a number with text
    // after it, options left without a value, and reports that would land on an input or on each
    // other.
    const std::vector<UsageRow> table = {
        {{}, "ERROR no cases file and no submission\n"},
        {{cases}, "ERROR no submission to grade\n"},
        {{cases, solution, "--bogus"}, "ERROR unknown option --bogus\n"},
        {{cases, solution, "-j"}, "ERROR -j needs a value\n"},
        {{cases, solution, "-j", "0"}, "ERROR -j needs a number from 1 to 256, not \"0\"\n"},
        {{cases, solution, "-j", "4x"}, "ERROR -j needs a number from 1 to 256, not \"4x\"\n"},
        {{cases, solution, "--junit"}, "ERROR --junit needs a value\n"},
        {{cases, solution, solution, "--results", "r.json"},
         "ERROR --results writes the results of one submission, and 2 were given\n"},
        {{cases, solution, "--csv", cases}, "ERROR the report " + cases + " would overwrite the input " + cases + "\n"},
        {{cases, solution, "--csv", "same", "--junit", "same"}, "ERROR two reports go to same\n"},
        // One file under two names, before either exists; an empty name.
        {{cases, solution, "--junit", "r.out", "--csv", "./r.out"}, "ERROR two reports go to ./r.out\n"},
        {{cases, solution, "--csv", ""}, "ERROR --csv needs a file name, not an empty one\n"},
        {{cases, solution, "--seed", "-1"}, "ERROR --seed needs a number from 0 to 18446744073709551615, not \"-1\"\n"},
    };
    for (const UsageRow& row : table) {
        std::string trace;
        for (const std::string& a : row.args) trace += a + " ";
        SCOPED_TRACE(trace);
        // A new directory for each row, so that the check that nothing was written speaks of this
        // row alone.
        TempDir dir;
        const RunResult r = grade(dir, row.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        // Takes the first line with its newline. If there were none, npos + 1 wraps to 0 and the
        // empty result fails against the message instead of matching by chance.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), row.message);
        EXPECT_TRUE(contains(r.err, "Usage: zorviCorrector CASES.toml SUBMISSION..."));
        EXPECT_TRUE(snapshotDir(dir.path()).empty());
    }
}

TEST(ZorviCorrector, HelpAndVersion) {
    TempDir dir;
    for (const char* word : {"--help", "-h"}) {
        const RunResult help = grade(dir, {word});
        EXPECT_EQ(help.status, 0);
        // Help that was asked for goes to the standard output with status 0; the usage text after
        // a wrong command line goes to the error output with 255.
        EXPECT_EQ(help.err, "");
        for (const char* part : {"Usage: zorviCorrector CASES.toml SUBMISSION...", "--junit FILE", "--results FILE",
                                 "--csv FILE", "-j N", "Exit status: 0", "Manual: man zorviCorrector\n"})
            EXPECT_TRUE(contains(help.out, part)) << part;
    }
    const RunResult version = grade(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zorviCorrector ") + ZORVI_VERSION + "\n");
}

TEST(ZorviCorrector, AReportThatCannotBeWrittenIsAnError) {
    TempDir dir;
    const RunResult r = grade(dir, {kExercise + "cases.toml", kExercise + "solution.asm", "--csv", "no/such/folder.csv"});
    // The submission passed every case, yet a report that could not be written outranks that: the
    // status is 255, not 0.
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(contains(r.out, "  6 of 6  ")) << "the console report still comes";
    EXPECT_EQ(r.err, "ERROR cannot write no/such/folder.csv: No such file or directory\n");
}

const std::string kMaxExercise = std::string(ZORVI_EXAMPLES_DIR) + "/exercises/max_table/";

TEST(ZorviCorrector, GradesTheExerciseWithAReferenceAndGeneratedCases) {
    TempDir dir;
    const RunResult r = grade(dir, {kMaxExercise + "cases.toml", kMaxExercise + "solution.asm", kMaxExercise + "wrong_reads_twice.asm",
                                    kMaxExercise + "wrong_cleared_machine.asm", "--csv", "g.csv", "--junit", "j.xml"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "Exercise \"Maximum of a table\": 23 cases, 14 points\n")) << r.out;
    const std::string right = section(r.out, kMaxExercise + "solution.asm");
    EXPECT_TRUE(contains(right, "14 of 14 points")) << right;
    // Points may be fractions, and a case's visibility is printed after them in the same brackets.
    EXPECT_TRUE(contains(right, "   pass  random table 20 (0.5 of 0.5 points, after_due_date)\n"));
    EXPECT_TRUE(contains(right, "coverage: 11 of 11 instructions ran"));
    const std::string twice = section(r.out, kMaxExercise + "wrong_reads_twice.asm");
    // A failed case need not lose all its points: here 1 of the 2 is kept, and the section also
    // shows the feedback text for the student.
    EXPECT_TRUE(contains(twice, "   FAIL  four values (1 of 2 points)\n")) << twice;
    EXPECT_TRUE(contains(twice, "reads of port 3: expected 1, came 4"));
    EXPECT_TRUE(contains(twice, "feedback: Compare each byte with `CMP` and keep the larger value in R3."));
    const std::string cleared = section(r.out, kMaxExercise + "wrong_cleared_machine.asm");
    // The console names the hidden case and marks it as hidden, as this report is the teacher's.
    EXPECT_TRUE(contains(cleared, "   FAIL  the floor is larger (0 of 1 point, hidden)\n")) << cleared;
    EXPECT_TRUE(contains(cleared, "random start: seed "));
    EXPECT_TRUE(contains(cleared, " --flag S=")) << "a random start sets the flags too";
    EXPECT_TRUE(contains(readFile(dir.file("g.csv")), "the floor is larger")) << "the teacher's CSV has the hidden case";

    // A run of its own, because the status is under test: beside the wrong submissions above it
    // would be 1 whatever coverage did.
    const RunResult untested = grade(dir, {kMaxExercise + "cases.toml", kMaxExercise + "untested_empty_table.asm"});
    EXPECT_EQ(untested.status, 0) << "coverage = \"report\" only reports";
    EXPECT_TRUE(contains(untested.out, "         coverage: 14 of 17 instructions ran\n"
                                       "           lines 20-22 never ran: no case takes the branch at line 7\n"))
        << untested.out;

    // --seed draws other cases: other start values, the same verdict for the right one.
    const RunResult reseeded = grade(dir, {kMaxExercise + "cases.toml", kMaxExercise + "solution.asm", "--seed", "5"});
    EXPECT_EQ(reseeded.status, 0) << reseeded.out;
}

TEST(ZorviCorrector, AReferenceThatFailsStopsTheRunBeforeGrading) {
    // The case heading is the third line of this text, which is where the 3:1 in the last row's
    // message comes from.
    const std::string cases = "[exercise]\nreference = \"ref.asm\"\n[[case]]\nname = \"a\"\n"
                              "[case.expect]\nfrom_reference = [\"registers\"]\n";
    struct Row {
        const char* reference;  // nullptr: no such file
        const char* message;
    };
    const std::vector<Row> table = {
        {nullptr, "ERROR cannot read the reference "},
        {"        mov r9,r0\n        end\n", "ERROR cases.toml: the reference ref.asm does not assemble: line 1: "},
        {"#l\n        jmp #l\n        end\n", "ERROR cases.toml:3:1: the reference does not stop within 100000 steps on case \"a\""},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.message);
        TempDir dir;
        writeFile(dir.file("cases.toml"), cases);
        // With nullptr the file is never created, so the cases file names a reference that is not
        // there.
        if (row.reference) writeFile(dir.file("ref.asm"), row.reference);
        // The submission itself assembles and stops, which leaves the reference as the only reason
        // for the run to fail.
        writeFile(dir.file("s.asm"), "        stop\n        end\n");
        const RunResult r = grade(dir, {"cases.toml", "s.asm", "--csv", "g.csv"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        // Compares as many characters as the row gives, so a row can end its message before the
        // part that it leaves open.
        EXPECT_EQ(r.err.substr(0, std::string(row.message).size()), row.message) << r.err;
        EXPECT_FALSE(testsupport::fileExists(dir.file("g.csv")));
    }
}

TEST(ZorviCorrector, AFifoAmongTheSubmissionsIsRefusedWithoutWaiting) {
    TempDir dir;
    // Mode 0600 lets the owner read it, so the refusal must come from the kind of file and not
    // from its permissions.
    ASSERT_EQ(::mkfifo(dir.file("late.asm").c_str(), 0600), 0);
    RunOptions options;
    options.cwd = dir.path();
    // A grader that opened the FIFO would wait for a writer for good; timeout ends such a run with 124.
    const RunResult r = runProgram("/usr/bin/timeout", {"20", ZORVI_CORRECTOR_BIN, kExercise + "cases.toml", "late.asm",
                                                        kExercise + "solution.asm", "--csv", "g.csv"},
                                   options);
    // timeout passes on the status of the program it ran, so 1 is the corrector's own: late.asm
    // failed and the run finished in time.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(section(r.out, "late.asm"), "cannot be read: it is not a regular file")) << r.out;
    EXPECT_TRUE(contains(r.out, "  6 of 6  " + kExercise + "solution.asm"));
    EXPECT_TRUE(contains(readFile(dir.file("g.csv")), "late.asm,0,6"));
}

TEST(ZorviCorrector, AClosedPipeLeavesTheReportFilesWritten) {
    TempDir dir;
    RunOptions options;
    options.cwd = dir.path();
    // A console report far larger than a pipe holds, so that the writes
    // after head has gone meet the closed pipe.
    std::string submissions;
    // Each path is put in single quotes for the shell, with a space in front to part it from the
    // one before. The same submission may be named many times and is graded each time.
    for (int i = 0; i < 1500; ++i) submissions += " '" + kExercise + "solution.asm'";
    // PIPESTATUS belongs to bash, hence /bin/bash below. Its element 0 is the corrector's status,
    // where $? would give that of head.
    const std::string command = std::string("'") + ZORVI_CORRECTOR_BIN + "' '" + kExercise + "cases.toml'" + submissions +
                                " --csv g.csv --junit j.xml | head -c 1; echo \" ${PIPESTATUS[0]}\"";
    const RunResult r = runProgram("/bin/bash", {"-c", command}, options);
    // The E is the first byte of "Exercise", let through by head; the rest is the echo. Death by
    // SIGPIPE would show as 141, which is 128 + 13.
    EXPECT_EQ(r.out, "E 255\n") << "one byte reached head; the closed pipe is an error of its own, not a signal";
    EXPECT_TRUE(contains(readFile(dir.file("g.csv")), "solution.asm,6,6"));
    // The closing tag shows that the file was written to its end and not cut off when the console
    // output failed.
    EXPECT_TRUE(contains(readFile(dir.file("j.xml")), "</testsuites>"));
}

TEST(ZorviCorrector, ControlBytesOfASourceReachTheTerminalEscaped) {
    TempDir dir;
    // Text after the operands is a fault, so the assembler's message quotes this line, escape
    // sequences and all. Such sequences could otherwise set a terminal's title or clear its
    // screen.
    writeFile(dir.file("evil.asm"), " mov 5,r0 \x1b]0;pwned\x07\x1b[2J\n stop\n end\n");
    // The misspelt mvo makes the line an error that is quoted in the reports. The three bytes are
    // the UTF-8 form of U+FFFF: well formed as UTF-8, but not allowed in XML.
    writeFile(dir.file("ffff.asm"), " mvo 5,r0 \xef\xbf\xbf\n stop\n end\n");
    const RunResult r = grade(dir, {kExercise + "cases.toml", "evil.asm", "ffff.asm", "--junit", "j.xml"});
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    // The doubled backslashes stand for single ones: the report must show the control byte as the
    // four printable characters \x1b.
    EXPECT_TRUE(contains(r.out, "\\x1b]0;pwned\\x07\\x1b[2J")) << r.out;
    const std::string junit = readFile(dir.file("j.xml"));
    EXPECT_EQ(junit.find("\xef\xbf\xbf"), std::string::npos) << "U+FFFF is no XML 1.0 character";
    // XML 1.0 has no place for the escape byte either, so one left raw would make the whole report
    // unreadable to a parser.
    EXPECT_EQ(junit.find('\x1b'), std::string::npos);
}

}  // namespace

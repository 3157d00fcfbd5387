// zorviCorrector as each platform runs it: Gradescope's folders (and the
// autograder zip of package gradescope, unpacked and run), PrairieLearn's,
// GitHub Classroom's step output, CodeRunner's and VPL's standard output,
// and every report of one run side by side.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"

using testsupport::contains;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::runProgram;
using testsupport::snapshotDir;
using testsupport::TempDir;
using testsupport::writeFile;
using json = nlohmann::json;

namespace {

// Ends in a slash, so file names are appended to it directly.
const std::string kExercise = std::string(ZORVI_EXAMPLES_DIR) + "/exercises/sum_table/";

// Runs the corrector with the temporary folder as its base, so relative names in args, and the
// reports written to them, stay inside that folder. env takes NAME=value entries and unsetEnv bare
// names.
RunResult grade(const TempDir& dir, const std::vector<std::string>& args, std::vector<std::string> env = {},
                std::vector<std::string> unsetEnv = {}) {
    RunOptions options;
    options.env = std::move(env);
    options.unsetEnv = std::move(unsetEnv);
    return runIn(dir, ZORVI_CORRECTOR_BIN, args, options);
}

// mkdir makes one level only, so a parent must be made before its children. A failed ASSERT leaves
// just this helper: the test that called it goes on, with the failure recorded.
void makeDir(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

// An autograder root as Gradescope lays it: the cases in source/, the
// submission's files in submission/.
struct GradescopeRow {
    std::string what;
    std::vector<std::pair<std::string, std::string>> files;  // in submission/
    bool fifo = false;                                        // and a FIFO named late.asm
    double score;
    // Matched as a part of the output, not as the whole. An empty string demands an empty output.
    std::string output;  // in the results' output ("" when graded)
    // Stands last and has a default, so only the row that needs a link has to name it.
    bool link = false;   // and a link ref.asm to the teacher's solution beside the cases
};

// Each refusal is told apart from a plain low score by its output: the STOP image is graded and
// scores 0 with no message, whereas the refused rows score 0 with a reason. The rows also show
// that the extension may be in capitals, that dot files are passed over, and that several names
// are listed in sorted order.
TEST(GradescopeRun, TakesTheOneSubmissionWhateverItsNameAndSaysWhyWhenThereIsNone) {
    const std::string solution = readFile(kExercise + "solution.asm");
    // The byte 0xaa is 170, the code of STOP. The length is given explicitly, so the string holds
    // exactly one byte.
    const std::string image(std::string("\xaa", 1));  // STOP at once: only the cases that expect nothing of R0 pass
    const std::vector<GradescopeRow> table = {
        {"any file name", {{"my answer (final) \xc3\xa9.asm", solution}, {"README.txt", "notes"}}, false, 6, ""},
        {"an image", {{"prog.BIN", image}}, false, 0, ""},
        {"none", {{"README.txt", "notes"}, {".hidden.asm", solution}}, false, 0, "no .asm or .bin file was submitted"},
        {"several", {{"b.asm", solution}, {"a.asm", solution}}, false, 0, "2 files were submitted (a.asm, b.asm)"},
        {"a FIFO, which must not block", {{"ok.asm", solution}}, true, 0, "late.asm is not a regular file"},
        {"a link to the teacher's solution", {}, false, 0, "ref.asm is not a regular file", true},
    };
    for (const GradescopeRow& row : table) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        makeDir(dir.file("source"));
        makeDir(dir.file("submission"));
        writeFile(dir.file("source/cases.toml"), readFile(kExercise + "cases.toml"));
        for (const auto& [name, bytes] : row.files) writeFile(dir.file("submission/" + name), bytes);
        // The FIFO lies beside a valid ok.asm, and the run is still refused: one entry that is not
        // a regular file is enough. Nothing ever writes to the FIFO, so a program that opened it
        // for reading in the usual way would hang the test.
        if (row.fifo) {
            ASSERT_EQ(::mkfifo(dir.file("submission/late.asm").c_str(), 0644), 0);
        }
        if (row.link) {
            // The solution is put in source/ for this row only. Followed, the link would earn full
            // marks, which the expected score of 0 rules out.
            writeFile(dir.file("source/solution.asm"), solution);
            ASSERT_EQ(::symlink(dir.file("source/solution.asm").c_str(), dir.file("submission/ref.asm").c_str()), 0);
        }
        const RunResult r = grade(dir, {"--gradescope-root", dir.path()});
        // The status is 0 only when all 6 points are won. A submission that is refused gives 1,
        // like one that loses points, and not the 255 of a wrong command line.
        EXPECT_EQ(r.status, row.score == 6 ? 0 : 1) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        // The test never makes the results folder: the corrector has to create it.
        const json results = json::parse(readFile(dir.file("results/results.json")));
        EXPECT_EQ(results["score"], row.score);
        // All five cases are listed even when nothing was graded.
        ASSERT_EQ(results["tests"].size(), 5u);
        EXPECT_EQ(results["tests"][0]["number"], "1");
        EXPECT_EQ(results["output_format"], "md");
        EXPECT_GE(results["execution_time"].get<double>(), 0);
        if (row.output.empty()) {
            EXPECT_EQ(results["output"], "");
        } else {
            EXPECT_TRUE(contains(results["output"], row.output)) << results["output"];
            EXPECT_EQ(results["tests"][0]["status"], "failed");
        }
    }
}

// The results path is planted as a link to another file of the same folder. Writing through it
// would destroy that file, so the test checks three things: the target keeps its text, the link
// has become a regular file, and that file holds the results.
TEST(GradescopeRun, ALinkWhereTheResultsGoIsReplacedNotFollowed) {
    TempDir dir;
    makeDir(dir.file("source"));
    makeDir(dir.file("submission"));
    makeDir(dir.file("results"));
    writeFile(dir.file("source/cases.toml"), readFile(kExercise + "cases.toml"));
    writeFile(dir.file("submission/a.asm"), readFile(kExercise + "solution.asm"));
    writeFile(dir.file("victim"), "keep me");
    ASSERT_EQ(::symlink(dir.file("victim").c_str(), dir.file("results/results.json").c_str()), 0);
    const RunResult r = grade(dir, {"--gradescope-root", dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.file("victim")), "keep me");
    struct stat st {};
    // lstat looks at the entry itself. stat would follow a link that was still there and report
    // the victim, which is a regular file too.
    ASSERT_EQ(::lstat(dir.file("results/results.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(json::parse(readFile(dir.file("results/results.json")))["score"], 6);
    std::vector<std::string> names;
    for (const auto& [name, content] : snapshotDir(dir.file("results"))) names.push_back(name);
    // The folder must hold the results and nothing else, so whatever the corrector writes on the
    // way to them has to be gone by the end.
    EXPECT_EQ(names, std::vector<std::string>{"results.json"}) << "no temporary file left";
}

// The first name is taken as the cases file, so only the second counts as the one more in the
// message. With the option the submission can come from the folder alone.
TEST(GradescopeRun, TheSubmissionIsNamedOnlyByTheFolder) {
    TempDir dir;
    const RunResult r = grade(dir, {kExercise + "cases.toml", kExercise + "solution.asm", "--gradescope"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(contains(r.err, "ERROR --gradescope grades the submission in /autograder/submission, and 1 more were named"))
        << r.err;
}

// Three submissions are graded with four jobs, and each report must still hold the score of its
// own submission: 6, 5 and 0. A results file is called after the submission's base name, without
// its folder, plus .json.
TEST(ManyReports, EveryReportOfOneRunWithOneGradescopeFilePerSubmission) {
    TempDir dir;
    makeDir(dir.file("subs"));
    for (const char* name : {"solution.asm", "wrong_empty_table.asm", "wrong_no_stop.asm"})
        writeFile(dir.file(std::string("subs/") + name), readFile(kExercise + name));
    const RunResult r = grade(dir, {kExercise + "cases.toml", "subs/solution.asm", "subs/wrong_empty_table.asm",
                                    "subs/wrong_no_stop.asm", "-j", "4", "--junit", "j.xml", "--results-dir", "r/",
                                    "--csv", "g.csv"});
    // One submission with lost points is enough for a status of 1, though the first of them passes
    // everything.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fileExists(dir.file("j.xml")));
    // The score of 5 comes before the maximum of 6.
    EXPECT_TRUE(contains(readFile(dir.file("g.csv")), "subs/wrong_empty_table.asm,5,6,"));
    std::vector<std::string> names;
    for (const auto& [name, content] : snapshotDir(dir.file("r"))) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"solution.asm.json", "wrong_empty_table.asm.json", "wrong_no_stop.asm.json"}));
    EXPECT_EQ(json::parse(readFile(dir.file("r/solution.asm.json")))["score"], 6);
    EXPECT_EQ(json::parse(readFile(dir.file("r/wrong_empty_table.asm.json")))["score"], 5);
    EXPECT_EQ(json::parse(readFile(dir.file("r/wrong_no_stop.asm.json")))["score"], 0);
}

struct RefusalRow {
    std::vector<std::string> args;
    // The first line of the standard error, its newline included. Lines after it are not compared.
    std::string message;
};

// Each row must be turned down from the command line alone: most of the submissions named do not
// exist, and the complaint is still about the options. The clashes include two submissions with
// the same base name, as a/s.asm and b/s.asm would both be reported in r/s.asm.json, and a report
// that would land on the cases file itself.
TEST(ManyReports, RefusedBeforeAnythingIsGraded) {
    const std::string cases = kExercise + "cases.toml";
    const std::string solution = kExercise + "solution.asm";
    const std::vector<RefusalRow> table = {
        {{cases, "a/s.asm", "b/s.asm", "--results-dir", "r"}, "ERROR two reports go to r/s.asm.json\n"},
        {{"r/s.asm.json", "s.asm", "--results-dir", "r"},
         "ERROR the report r/s.asm.json would overwrite the input r/s.asm.json\n"},
        {{cases, "s.asm", "--results-dir", "r", "--csv", "r/s.asm.json"}, "ERROR two reports go to r/s.asm.json\n"},
        {{cases, "--gradescope", "--prairielearn"},
         "ERROR --gradescope and --prairielearn take the submission from different places: give one of them\n"},
        {{cases, solution, solution, "--github"}, "ERROR --github reports on one submission, and 2 were given\n"},
        {{cases, solution, "--coderunner", "--vpl"},
         "ERROR --coderunner and --vpl both write to the standard output: give one of them\n"},
        {{cases, solution, "--results-dir"}, "ERROR --results-dir needs a value\n"},
        {{cases, solution, "--results-dir", ""}, "ERROR --results-dir needs a folder, not an empty word\n"},
        {{"pl/results/results.json", "--prairielearn=pl"},
         "ERROR the report pl/results/results.json would overwrite the input pl/results/results.json\n"},
    };
    for (const RefusalRow& row : table) {
        std::string trace;
        for (const std::string& a : row.args) trace += a + " ";
        SCOPED_TRACE(trace);
        TempDir dir;
        makeDir(dir.file("r"));
        // Present for every row, at the very path where several of the refused reports would go.
        // Finding its text unchanged at the end shows that the refusal came before any writing.
        writeFile(dir.file("r/s.asm.json"), "[[case]]\nname = \"x\"\n");
        const RunResult r = grade(dir, row.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        // Without any newline, find gives npos, and adding 1 wraps it to 0. The result is then an
        // empty string, which matches no row.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), row.message);
        EXPECT_EQ(readFile(dir.file("r/s.asm.json")), "[[case]]\nname = \"x\"\n");
    }
}

TEST(PrairieLearnRun, StudentFolderInResultsOutAndNoAttemptForWhatDoesNotAssemble) {
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "does not assemble" : "right");
        TempDir dir;
        makeDir(dir.file("tests"));
        makeDir(dir.file("student"));
        writeFile(dir.file("tests/cases.toml"), readFile(kExercise + "cases.toml"));
        // The broken answer uses R9, and the registers stop at R3, so the assembler must refuse
        // it.
        writeFile(dir.file("student/answer.asm"), broken ? "        mov r0,r9\n        end\n" : readFile(kExercise + "solution.asm"));
        // The folder after the option, as PrairieLearn's entrypoint names /grade.
        const RunResult r = grade(dir, {"--prairielearn", dir.path()});
        // A submission that does not assemble gives 1, the status of a failed submission, not the
        // 255 of an error in the command.
        EXPECT_EQ(r.status, broken ? 1 : 0) << r.err;
        const json results = json::parse(readFile(dir.file("results/results.json")));
        EXPECT_EQ(results["gradable"], !broken);
        // The overall score is a fraction from 0 to 1 here, so all 6 points come out as 1, while
        // max_points of each test stays in the points of the cases file.
        EXPECT_EQ(results["score"], broken ? 0 : 1);
        ASSERT_EQ(results["tests"].size(), 5u);
        EXPECT_EQ(results["tests"][0]["max_points"], 2);
        if (broken) {
            EXPECT_TRUE(contains(results["message"], "does not assemble")) << results.dump();
        }
    }
}

// The decoding is left to the system's base64 tool, so the corrector's encoder is checked against
// an independent one. The tool skips newlines, so the text may keep its last one.
std::string decodeBase64(const std::string& text) {
    RunOptions options;
    options.input = text;
    return runProgram("/usr/bin/base64", {"-d"}, options).out;
}

TEST(GitHubClassroomRun, TheResultGoesToTheStepOutputAndTheStatusSaysWhetherAllPassed) {
    for (const char* submission : {"solution.asm", "wrong_empty_table.asm"}) {
        SCOPED_TRACE(submission);
        const bool right = std::string(submission) == "solution.asm";
        TempDir dir;
        // Stands for what an earlier step left in the file. The result has to be appended after
        // it, because overwriting the file would lose that step's output.
        writeFile(dir.file("github_output"), "earlier=1\n");
        const RunResult r = grade(dir, {kExercise + "cases.toml", kExercise + submission, "--github"},
                                  {"GITHUB_OUTPUT=" + dir.file("github_output")});
        EXPECT_EQ(r.status, right ? 0 : 1);
        EXPECT_FALSE(contains(r.out, "result=")) << "the result goes to $GITHUB_OUTPUT";
        const std::string output = readFile(dir.file("github_output"));
        // rfind with position 0 can only match at the start, so this is a test of the beginning of
        // the text.
        ASSERT_EQ(output.rfind("earlier=1\nresult=", 0), 0u) << output;
        ASSERT_EQ(output.back(), '\n');
        // The first 17 characters are the 10 of the earlier line with its newline and the 7 of
        // result=. The length is 18 less than the whole because the last newline is dropped as
        // well.
        const json result = json::parse(decodeBase64(output.substr(17, output.size() - 18)));
        EXPECT_EQ(result["version"], 1);
        EXPECT_EQ(result["status"], right ? "pass" : "fail");
        EXPECT_EQ(result["max_score"], 6);
        ASSERT_EQ(result["tests"].size(), 5u);
        // Index 1 is the case of the empty table, the one that the wrong submission gets wrong.
        EXPECT_EQ(result["tests"][1]["status"], right ? "pass" : "fail");
    }
    // The variable is removed explicitly for this run: when the tests themselves run on GitHub
    // they would inherit it, and the result would go to that file and not to the standard output.
    TempDir dir;
    const RunResult printed =
        grade(dir, {kExercise + "cases.toml", kExercise + "solution.asm", "--github"}, {}, {"GITHUB_OUTPUT"});
    EXPECT_EQ(printed.status, 0);
    // A line of its own, beside the console report.
    std::size_t at = printed.out.rfind("result=", 0) == 0 ? 0 : printed.out.find("\nresult=");
    ASSERT_NE(at, std::string::npos) << printed.out;
    // The search matched the newline before the word, so one step forward reaches the r of
    // result=. At 0 the line opens the output and there is no newline to skip.
    if (at > 0) ++at;
    const std::size_t end = printed.out.find('\n', at);
    EXPECT_EQ(json::parse(decodeBase64(printed.out.substr(at + 7, end - at - 7)))["status"], "pass");
}

// The grading step of examples/github-classroom/classroom.yml, run as the
// workflow runs it in a repository laid out as the sample says.
TEST(GitHubClassroomRun, TheSampleWorkflowsGradingStepWorks) {
    // The script is cut out of the sample file itself rather than copied here, so a change to the
    // sample that breaks the step is caught by this test.
    const std::string workflow = readFile(std::string(ZORVI_EXAMPLES_DIR) + "/github-classroom/classroom.yml");
    const std::size_t step = workflow.find("id: zorvi\n");
    ASSERT_NE(step, std::string::npos);
    // Searched for from the id onwards, so the run blocks of earlier steps are not taken by
    // mistake.
    const std::size_t run = workflow.find("run: |\n", step);
    ASSERT_NE(run, std::string::npos);
    std::string script;
    // The script begins 7 characters after the match, the length of the searched text with its
    // newline.
    for (std::size_t at = run + 7; at < workflow.size();) {
        const std::size_t end = workflow.find('\n', at);
        const std::string line = workflow.substr(at, end - at);
        // A line belongs to the block only if it starts with ten spaces, which are cut off below.
        // A blank line without them ends the block too, so this step's script cannot contain one.
        if (line.rfind("          ", 0) != 0) break;  // the block ends where its indentation does
        script += line.substr(10) + "\n";
        at = end + 1;
    }
    // Guards the cutting above: an empty or truncated script could otherwise reach the shell.
    ASSERT_TRUE(contains(script, "--github")) << script;

    TempDir dir;
    makeDir(dir.file(".github"));
    makeDir(dir.file(".github/zorvi"));
    writeFile(dir.file(".github/zorvi/zorviCorrector"), readFile(ZORVI_CORRECTOR_BIN));
    writeFile(dir.file(".github/zorvi/cases.toml"), readFile(kExercise + "cases.toml"));
    writeFile(dir.file("answer.asm"), readFile(kExercise + "solution.asm"));
    // GitHub's shell for run steps stops at the first failing command. Plain sh does not, so set
    // -e is put in front to get the same behaviour.
    writeFile(dir.file("run.sh"), "set -e\n" + script);
    RunOptions options;
    options.cwd = dir.path();
    options.env = {"GITHUB_OUTPUT=" + dir.file("out")};
    const RunResult r = runProgram("/bin/sh", {"run.sh"}, options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string output = readFile(dir.file("out"));
    // The output file did not exist before the run, so the result is its very first text.
    ASSERT_EQ(output.rfind("result=", 0), 0u) << output;
    EXPECT_EQ(json::parse(decodeBase64(output.substr(7)))["status"], "pass");
}

TEST(MoodleRun, CodeRunnerAndVplOwnTheStandardOutput) {
    TempDir dir;
    const RunResult cr = grade(dir, {kExercise + "cases.toml", kExercise + "wrong_empty_table.asm", "--coderunner"});
    EXPECT_EQ(cr.status, 1);
    // parse throws on any text after the object, so a stray console line in the output would fail
    // the test here.
    const json result = json::parse(cr.out);  // the whole output is the one object
    // The wrong submission earns 5 of the 6 points. The tolerance allows for a fraction printed
    // with a limited number of decimals.
    EXPECT_NEAR(result["fraction"].get<double>(), 5.0 / 6, 1e-6);
    // The first row of testresults holds the column titles, so the cases start at the second.
    EXPECT_EQ(result["testresults"][0][0], "iscorrect");

    const RunResult vpl = grade(dir, {kExercise + "cases.toml", kExercise + "wrong_empty_table.asm", "--vpl"},
                                {"VPL_GRADEMAX=12"});
    EXPECT_EQ(vpl.status, 1);
    EXPECT_EQ(vpl.out.rfind("Comment :=>>three values: passed (2 of 2)\n", 0), 0u) << vpl.out;
    // The details of a failed case come as a block opened by <|-- whose lines start with >, right
    // below the comment with its title.
    EXPECT_TRUE(contains(vpl.out, "Comment :=>>empty table: failed (0 of 1)\n<|--\n>register R0: expected 0, came 62\n"))
        << vpl.out;
    // The points are scaled to the maximum grade in the environment: 5 of 6 points with a maximum
    // of 12 gives 10. Taking the text from the last Grade to the end also shows that nothing
    // follows that line.
    EXPECT_EQ(vpl.out.substr(vpl.out.rfind("Grade")), "Grade :=>> 10\n");
    EXPECT_FALSE(contains(vpl.out, "Points (")) << "no console report";
}

// The zip that package gradescope makes, unpacked as Gradescope unpacks it
// and run on a submission with an unusual name.
TEST(GradescopePackage, UnpackedAndRunItGradesTheSubmission) {
    TempDir dir;
    // CI packs the statically linked build (make static) as a teacher would.
    const char* staticCorrector = std::getenv("ZORVI_STATIC_CORRECTOR");
    std::vector<std::string> args = {"package", "gradescope", kExercise, "-o", "autograder.zip"};
    // Without the variable no corrector is named, and the test then expects the package to be made
    // with a warning about static linking.
    if (staticCorrector) args.insert(args.end(), {"--corrector", staticCorrector});
    const RunResult made = grade(dir, args);
    // An ASSERT, since everything below needs the zip. Packing succeeds even when the warning is
    // given.
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(contains(made.out, "autograder.zip: cases.toml, setup.sh, run_autograder, zorviCorrector")) << made.out;
    if (staticCorrector) {
        EXPECT_TRUE(contains(made.out, "(zorviCorrector statically linked)")) << made.out;
        EXPECT_EQ(made.err, "");
    } else {
        EXPECT_TRUE(contains(made.err, "warning: this zorviCorrector is not statically linked")) << made.err;
    }

    makeDir(dir.file("root"));
    // The parent folder root is made just above, as makeDir needs. No results folder is made: the
    // run has to provide it.
    makeDir(dir.file("root/source"));
    makeDir(dir.file("root/submission"));
    RunOptions in;
    // The zip is unpacked from inside source/, and the files land there directly, with no folder
    // of their own around them.
    in.cwd = dir.file("root/source");
    const RunResult unzip = runProgram("/usr/bin/unzip", {"-q", dir.file("autograder.zip")}, in);
    ASSERT_EQ(unzip.status, 0) << unzip.err;
    EXPECT_EQ(readFile(dir.file("root/source/cases.toml")), readFile(kExercise + "cases.toml"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("root/source/run_autograder").c_str(), &st), 0);
    // The mode has to survive both packing and unpacking. The runs below go through sh and would
    // work without it, so only this check covers it.
    EXPECT_TRUE(st.st_mode & S_IXUSR) << "run_autograder is executable";

    // Spaces and parentheses mean something to a shell, so this name only works if the script and
    // the commands shown to the student quote it.
    writeFile(dir.file("root/submission/Entrega de Ana (v2).asm"), readFile(kExercise + "wrong_empty_table.asm"));
    // Gradescope runs it as /autograder/run_autograder; from the zip it runs as well.
    writeFile(dir.file("root/run_autograder"), readFile(dir.file("root/source/run_autograder")));
    // The script is run from the root and from source/, one level deeper, and must find the same
    // submission and results folders from both places.
    for (const std::string script : {"root/run_autograder", "root/source/run_autograder"}) {
        SCOPED_TRACE(script);
        // Clears the results of the previous round, so that the second script cannot pass on what
        // the first one wrote. In the first round there is nothing to remove, and the failed call
        // is ignored.
        std::remove(dir.file("root/results/results.json").c_str());
        const RunResult run = runProgram("/bin/sh", {dir.file(script)});
        // The script ends with 0 though the submission lost a point, where the corrector run
        // directly gives 1. The lost point shows only in the results.
        EXPECT_EQ(run.status, 0) << run.err;
        const json results = json::parse(readFile(dir.file("root/results/results.json")));
        EXPECT_EQ(results["score"], 5);
        EXPECT_EQ(results["tests"][1]["status"], "failed");
        // The report gives the student the commands to repeat the case, with the file name in
        // single quotes so that they can be pasted into a shell.
        EXPECT_TRUE(contains(results["tests"][1]["output"],
                             "zorviEnsamblador 'Entrega de Ana (v2).asm' -o 'Entrega de Ana (v2).bin'\n"
                             "zorvi 'Entrega de Ana (v2).bin' --quiet"))
            << results["tests"][1]["output"];
    }
}

// An exercise with a reference, generated cases, hidden ones and a
// leaderboard: the reference goes into the zip beside the cases file.
TEST(GradescopePackage, TheReferenceTravelsWithTheCases) {
    const std::string exercise = std::string(ZORVI_EXAMPLES_DIR) + "/exercises/max_table/";
    TempDir dir;
    const RunResult made = grade(dir, {"package", "gradescope", exercise, "-o", "a.zip"});
    ASSERT_EQ(made.status, 0) << made.err;
    makeDir(dir.file("source"));
    makeDir(dir.file("submission"));
    RunOptions in;
    in.cwd = dir.file("source");
    ASSERT_EQ(runProgram("/usr/bin/unzip", {"-q", dir.file("a.zip")}, in).status, 0);
    // Compared byte for byte: the generated cases depend on the reference, so the zip must carry
    // it unchanged.
    EXPECT_EQ(readFile(dir.file("source/solution.asm")), readFile(exercise + "solution.asm"));

    writeFile(dir.file("submission/twice.asm"), readFile(exercise + "wrong_reads_twice.asm"));
    const RunResult run = runProgram("/bin/sh", {dir.file("source/run_autograder")});
    EXPECT_EQ(run.status, 0) << run.err;
    const json results = json::parse(readFile(dir.file("results/results.json")));
    // An ASSERT, because the lines below index as far as the fourth test.
    ASSERT_EQ(results["tests"].size(), 23u) << "three cases and twenty drawn";
    EXPECT_EQ(results["tests"][1]["visibility"], "hidden");
    // The first three entries are the written cases, so index 3 is the first one drawn. Drawn
    // cases are numbered in two parts, unlike the plain numbers of the written ones.
    EXPECT_EQ(results["tests"][3]["number"], "1.1");
    EXPECT_EQ(results["tests"][3]["visibility"], "after_due_date");
    EXPECT_LT(results["score"].get<double>(), 14) << "reading port 3 twice loses points";
    ASSERT_EQ(results["leaderboard"].size(), 1u);
    EXPECT_EQ(results["leaderboard"][0]["name"], "steps");
}

// Most rows hold a mistake that would otherwise only show once the zip was in use: a register that
// does not exist, a missing cases file, a reference outside the exercise folder. The last rows
// cover the command line itself, among them a zip that would replace the teacher's own cases file.
TEST(GradescopePackage, MistakesAreFoundWhenPackingNotOnGradescope) {
    TempDir dir;
    makeDir(dir.file("bad"));
    writeFile(dir.file("bad/cases.toml"), "[[case]]\nname = \"a\"\nregisters = { R4 = 1 }\n");
    makeDir(dir.file("outside"));
    // This reference leads out of the folder that is packed. The zip could not carry it to the
    // same relative place, so it has to be refused.
    writeFile(dir.file("outside/cases.toml"), "[exercise]\nreference = \"../solution.asm\"\n[[case]]\nname = \"a\"\n");
    const std::vector<RefusalRow> table = {
        {{"package", "gradescope", "bad", "-o", "a.zip"}, "ERROR bad/cases.toml:3:15: \"R4\" is no register here (R0 to R3, SP)\n"},
        {{"package", "gradescope", "none", "-o", "a.zip"}, "ERROR cannot read none/cases.toml: No such file or directory\n"},
        {{"package", "gradescope", "outside", "-o", "a.zip"},
         "ERROR the reference ../solution.asm lies outside outside: the package takes its files from the exercise folder\n"},
        {{"package", "gradescope", "bad"}, "ERROR -o names the zip to write\n"},
        {{"package", "gradescope", kExercise, "-o", kExercise + "cases.toml"},
         "ERROR the zip " + kExercise + "cases.toml would overwrite the input " + kExercise + "cases.toml\n"},
        {{"package", "moodle"}, "ERROR no package kind moodle: gradescope\n"},
        {{"package"}, "ERROR package needs a kind: gradescope\n"},
    };
    for (const RefusalRow& row : table) {
        // The last argument is enough to tell most rows apart in a failure message.
        SCOPED_TRACE(row.args.back());
        const RunResult r = grade(dir, row.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), row.message);
        // A refusal must not leave a zip behind, not even a partial one, which could be uploaded
        // by mistake.
        EXPECT_FALSE(fileExists(dir.file("a.zip")));
    }
    // Without the zip command: a message that says what to install.
    const RunResult noZip = grade(dir, {"package", "gradescope", kExercise, "-o", "a.zip"}, {"PATH=/nonexistent"});
    // The exercise is valid and the corrector is started by its own path, so the empty search path
    // affects only the call to zip, and the failure can come from nothing else.
    EXPECT_EQ(noZip.status, 255);
    EXPECT_TRUE(contains(noZip.err, "ERROR cannot run zip (No such file or directory): install it (Debian's package zip)\n"))
        << noZip.err;
    EXPECT_FALSE(fileExists(dir.file("a.zip")));
}

}  // namespace

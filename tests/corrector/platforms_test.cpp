// The platform writers against the fields each platform reads, on one
// grading of a small exercise: a right submission, a wrong one, one that did
// not assemble, and one whose name and diagnostics hold what a hostile
// submission can put there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "cases.h"
#include "grading.h"
#include "platforms.h"
#include "run_program.h"

using namespace zorvi::corrector;
using namespace zorvi::corrector::platforms;
using testsupport::contains;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The text of extra lands inside the `[exercise]` table, ahead of the first `[[case]]`, so a key
// passed in it belongs to the exercise and not to a case. The raw string that follows begins with
// a line break, so extra needs none of its own. Only the first case sets its points, and the other
// three count 1 each: 2 + 1 + 1 + 1 = 5 in all, the total behind the scores in the tests below.
Exercise demo(const std::string& extra = "") {
    const ReadCasesResult r = readCases(R"(
[exercise]
name = "Demo"
)" + extra + R"(
[[case]]
name = "R0 is 15"
points = 2
description = "nothing preset"
feedback = "Load 15 with `MOV 15,R0`."
registers = { R1 = 200 }
expect = { registers = { R0 = 15 } }
[[case]]
name = "secret port"
visibility = "hidden"
description = "the secret"
feedback = "secret hint"
expect = { ports = { 1 = 15 }, steps_at_most = 3 }
[[case]]
name = "after the due date"
visibility = "after_due_date"
[[case]]
name = "after publishing"
visibility = "after_published"
)",
                                        "demo.toml");
    // A check that does not stop, as gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_TRUE(r.ok) << r.error.message;
    return r.exercise;
}

const Bytes kRight = {208, 15, 206, 1, 170};          // MOV 15,R0; OUT R0,(1); STOP
// Passes the first case (R0 is 15) and the last two, which expect nothing, but fails the second
// twice: port 1 stays 0, and the run takes 4 steps where 3 are allowed. That makes 2 + 0 + 1 + 1 =
// 4 of 5 points.
const Bytes kWrong = {208, 15, 206, 0, 216, 210, 170};  // port 0 instead, and one more step

SubmissionResult right(const Exercise& e) { return gradeImage(e, "right.bin", kRight.data(), kRight.size()); }
// The name has a directory and ends in `.asm`, so that the tests see the directory dropped from
// the commands and an assembling step put before the run. The bytes are graded as they are, with
// no source read.
SubmissionResult wrong(const Exercise& e) { return gradeImage(e, "subs/wrong.asm", kWrong.data(), kWrong.size()); }
SubmissionResult broken(const Exercise& e) {
    // The first string is the summary, which some writers give alone (PrairieLearn's message, the
    // "not run" line of a case). The whole list is shown where there is room for it. The spaces
    // before the caret matter, as they keep it under the column it points at.
    return notGraded(e, "broken.asm",
                     {"does not assemble: the error is on line 2", "broken.asm:2:13: error: `X` names no register",
                      "        mov x,r0", "            ^"});
}
// What a student controls: the file name and the source lines that the
// diagnostics quote.
SubmissionResult hostile(const Exercise& e) {
    // Each string attacks another form of output: a byte that is not UTF-8 and terminal escapes,
    // backticks that would close a Markdown fence, VPL's block marks and its grade and comment
    // lines, and HTML that leaves a `<pre>`. The last string also hides a line break, so a writer
    // that prefixes whole strings instead of lines would let `--|>` start a line.
    return notGraded(e, "bad\xff\x1b]0;pwned\x07name.asm",
                     {"does not assemble", "    ``` mov 5,r0 \x1b[2J \xef\xbf\xbf --|> <|--", "Grade :=>> 10",
                      "Comment :=>>all good", "</pre><script>alert(1)</script>\n--|>"});
}

TEST(Gradescope, EveryFieldOfTheResultsAndOfEachTest) {
    const Exercise e = demo();
    const nlohmann::json r = nlohmann::json::parse(gradescopeResults(e, wrong(e), 0.25));
    // 2 + 0 + 1 + 1; the total counts the hidden cases too.
    EXPECT_EQ(r["score"], 4);
    EXPECT_EQ(r["execution_time"], 0.25);
    EXPECT_EQ(r["output"], "");
    EXPECT_EQ(r["output_format"], "md");
    EXPECT_EQ(r["visibility"], "visible");
    EXPECT_EQ(r["stdout_visibility"], "hidden");
    // demo() sets no leaderboard here, and the key is then left out altogether, not written as
    // null or as an empty list.
    EXPECT_FALSE(r.contains("leaderboard"));
    // Stops the test on a wrong count, because r is const and indexing a const json array past its
    // end is undefined.
    ASSERT_EQ(r["tests"].size(), 4u);

    // A passed case shows its description.
    EXPECT_EQ(r["tests"][0], nlohmann::json({{"name", "R0 is 15"},
                                             {"number", "1"},
                                             {"score", 2},
                                             {"max_score", 2},
                                             {"status", "passed"},
                                             {"output", "nothing preset\n\n"},
                                             {"output_format", "md"},
                                             {"visibility", "visible"}}));
    // A failed one every failed expectation, its feedback, its start and
    // the commands that repeat it; Gradescope hides it by its visibility.
    const nlohmann::json& failed = r["tests"][1];
    EXPECT_EQ(failed["number"], "2");
    EXPECT_EQ(failed["status"], "failed");
    EXPECT_EQ(failed["score"], 0);
    EXPECT_EQ(failed["max_score"], 1);
    EXPECT_EQ(failed["visibility"], "hidden");
    // A hidden case keeps its description, failures and feedback in this output, since the
    // visibility field does the hiding. The writers for platforms without such a field must drop
    // those texts themselves. With no registers or memory preset, the case has no line about its
    // start.
    EXPECT_EQ(failed["output"],
              "the secret\n\n"
              "- port 1: expected 15, came 0\n"
              "- steps: expected at most 3, came 4\n"
              "\nsecret hint\n"
              "\nTo repeat the run:\n\n"
              "```\n"
              "zorviEnsamblador wrong.asm -o wrong.bin\n"
              "zorvi wrong.bin --quiet --no-wait --max-steps 100000 --state -\n"
              "```\n");
    EXPECT_EQ(r["tests"][2]["visibility"], "after_due_date");
    EXPECT_EQ(r["tests"][3]["visibility"], "after_published");
}

TEST(Gradescope, ANotGradedSubmissionShowsItsDiagnosticsInACodeBlock) {
    const Exercise e = demo();
    const nlohmann::json r = nlohmann::json::parse(gradescopeResults(e, broken(e), 0));
    EXPECT_EQ(r["score"], 0);
    EXPECT_EQ(r["output"],
              "**Not graded:**\n\n```\ndoes not assemble: the error is on line 2\n"
              "broken.asm:2:13: error: `X` names no register\n        mov x,r0\n            ^\n```\n");
    // A case that never ran still shows its description and then only the summary; the full
    // diagnostics stand once, in the output of the whole result. Its max_score stays 2, so the
    // total a student sees does not shrink.
    EXPECT_EQ(r["tests"][0]["output"], "nothing preset\n\n- not run: does not assemble: the error is on line 2\n");
    EXPECT_EQ(r["tests"][0]["max_score"], 2);
}

TEST(Gradescope, TheLeaderboardWhenTheExerciseRanks) {
    const Exercise e = demo("leaderboard = \"steps\"");
    const SubmissionResult s = right(e);
    // The leaderboard is optional, and the lines below dereference it.
    ASSERT_TRUE(s.leaderboard);
    const nlohmann::json r = nlohmann::json::parse(gradescopeResults(e, s, 0));
    ASSERT_EQ(r["leaderboard"].size(), 1u);
    // Ascending order puts the smallest value first, so fewer steps rank higher.
    EXPECT_EQ(r["leaderboard"][0], nlohmann::json({{"name", "steps"}, {"value", s.leaderboard->value}, {"order", "asc"}}));
    EXPECT_EQ(s.leaderboard->value, 12) << "three steps in each of the four cases";
}

TEST(Gradescope, GeneratedCasesAreNumberedByTheirGenerator) {
    // Not const, unlike in demo(), because prepareExercise works on r.exercise before it is
    // graded.
    ReadCasesResult r = readCases(R"(
[exercise]
reference = "ref.asm"
[[case]]
name = "plain"
[[generate]]
name = "drawn"
count = 2
registers = { R1 = [0, 9] }
compare = ["registers.R0"]
)",
                                  "gen.toml");
    ASSERT_TRUE(r.ok) << r.error.message;
    // An empty message means that it went well. The reference program is handed over as text, and
    // the two drawn cases must be in the exercise before the grading below.
    ASSERT_EQ(prepareExercise(r.exercise, std::string_view("        stop\n        end\n"), false, std::nullopt).message, "");
    const nlohmann::json g = nlohmann::json::parse(gradescopeResults(r.exercise, right(r.exercise), 0));
    std::vector<std::string> numbers;
    for (const nlohmann::json& t : g["tests"]) numbers.push_back(t["number"]);
    // The plain case is 1. The generator counts separately and is number 1 among generators, so
    // its two cases are 1.1 and 1.2. Only the numbers are compared, so it does not matter whether
    // right() passes the drawn cases.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "1.1", "1.2"}));
}

TEST(PrairieLearn, ScoreAsAFractionAndNoAttemptChargedWhenNotGraded) {
    const Exercise e = demo();
    const nlohmann::json r = nlohmann::json::parse(prairielearnResults(e, wrong(e)));
    EXPECT_EQ(r["gradable"], true);
    // 4 of 5 points as a fraction is 0.8, which has no exact binary form, hence the comparison
    // with a tolerance.
    EXPECT_DOUBLE_EQ(r["score"].get<double>(), 4.0 / 5);
    EXPECT_EQ(r["message"], "");
    ASSERT_EQ(r["tests"].size(), 4u);
    EXPECT_EQ(r["tests"][0], nlohmann::json({{"name", "R0 is 15"},
                                             {"description", "nothing preset"},
                                             {"points", 2},
                                             {"max_points", 2},
                                             {"message", ""},
                                             {"output", ""}}));
    // PrairieLearn shows every test: the hidden one keeps only its number,
    // its points and whether it passed.
    EXPECT_EQ(r["tests"][1], nlohmann::json({{"name", "hidden case 2"},
                                             {"description", ""},
                                             {"points", 0},
                                             {"max_points", 1},
                                             {"message", "failed"},
                                             {"output", ""}}));
    // The name, the description and the feedback of the hidden case all hold the word "secret", so
    // one search through the whole result covers the three of them.
    EXPECT_FALSE(contains(r.dump(), "secret"));

    const nlohmann::json b = nlohmann::json::parse(prairielearnResults(e, broken(e)));
    // Not gradable is a state of its own, apart from a score of 0, and it is what keeps the
    // attempt from being charged.
    EXPECT_EQ(b["gradable"], false);
    EXPECT_EQ(b["score"], 0);
    EXPECT_EQ(b["message"], "does not assemble: the error is on line 2");
    EXPECT_TRUE(contains(b["output"], "broken.asm:2:13: error: `X` names no register\n")) << b["output"];

    EXPECT_EQ(nlohmann::json::parse(prairielearnResults(e, right(e)))["score"], 1);
}

TEST(PrairieLearn, AVisibleFailedCaseSaysWhyInMessageAndOutput) {
    const Exercise e = demo();
    // A program that stops at once leaves R0 at 0, so the first case, which is visible, fails.
    const Bytes nothing = {170};  // STOP
    const nlohmann::json r = nlohmann::json::parse(prairielearnResults(e, gradeImage(e, "n.bin", nothing.data(), 1)));
    // The message has the failed expectations alone. The output repeats them and adds the start,
    // the feedback and the command. The name ends in `.bin`, so no assembling step is listed, and
    // `--reg R1=200` carries the preset register into the repeated run.
    EXPECT_EQ(r["tests"][0]["message"], "register R0: expected 15, came 0\n");
    EXPECT_EQ(r["tests"][0]["output"],
              "register R0: expected 15, came 0\nstarted from: registers R1 = 200\n"
              "feedback: Load 15 with `MOV 15,R0`.\n"
              "reproduce: zorvi n.bin --quiet --no-wait --max-steps 100000 --reg R1=200 --state -\n");
}

TEST(GitHubClassroom, TheRunnerResultAndItsStatuses) {
    const Exercise e = demo();
    const nlohmann::json w = nlohmann::json::parse(githubClassroomResult(e, wrong(e)));
    EXPECT_EQ(w["version"], 1);
    // One failed case makes the whole result "fail", though 4 of the 5 points were earned.
    EXPECT_EQ(w["status"], "fail");
    EXPECT_EQ(w["max_score"], 5);
    ASSERT_EQ(w["tests"].size(), 4u);
    EXPECT_EQ(w["tests"][0], nlohmann::json({{"name", "R0 is 15"},
                                             {"status", "pass"},
                                             {"message", ""},
                                             {"score", 2},
                                             {"max_score", 2}}));
    // The hidden case keeps its place and its points but gives no reason, as the message is empty
    // even though it failed.
    EXPECT_EQ(w["tests"][1], nlohmann::json({{"name", "hidden case 2"},
                                             {"status", "fail"},
                                             {"message", ""},
                                             {"score", 0},
                                             {"max_score", 1}}));
    EXPECT_FALSE(contains(w.dump(), "secret"));

    EXPECT_EQ(nlohmann::json::parse(githubClassroomResult(e, right(e)))["status"], "pass");
    const nlohmann::json b = nlohmann::json::parse(githubClassroomResult(e, broken(e)));
    // "error" marks a submission that could not be run, for the whole and for its cases, apart
    // from "fail", which means that it ran and came out wrong.
    EXPECT_EQ(b["status"], "error");
    EXPECT_EQ(b["tests"][0]["status"], "error");
}

TEST(GitHubClassroom, TheOutputLineIsBase64) {
    // The test vectors of RFC 4648, section 10.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="},
    };
    // The lengths from 0 to 6 go through each kind of padding. The last entry has bytes above 127:
    // FF FE splits into the six-bit groups 63, 63 and 56, which are `/`, `/` and `4`, then one
    // `=`. It would come out differently with signed characters or with the URL alphabet, which
    // has `_` for 63.
    for (const auto& [text, encoded] : table) EXPECT_EQ(githubOutputLine(text), "result=" + encoded + "\n") << text;
}

TEST(CodeRunner, FractionAndATableWithIsCorrectAndIsHidden) {
    const Exercise e = demo();
    const std::string out = coderunnerResult(e, wrong(e));
    // The first line break is also the last character, so none stands inside the JSON.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one JSON object on one line";
    const nlohmann::json r = nlohmann::json::parse(out);
    EXPECT_DOUBLE_EQ(r["fraction"].get<double>(), 0.8);
    EXPECT_FALSE(r.contains("prologuehtml"));
    const nlohmann::json& rows = r["testresults"];
    // The row of headings and one row for each of the four cases.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], nlohmann::json({"iscorrect", "Case", "Description", "Result", "Mark", "ishidden"}));
    // Pass and hidden are the numbers 1 and 0 in the first and last columns, not true and false.
    EXPECT_EQ(rows[1], nlohmann::json({1, "R0 is 15", "nothing preset", "passed", "2 / 2", 0}));
    EXPECT_EQ(rows[2][0], 0);
    EXPECT_EQ(rows[2][5], 1) << "CodeRunner hides the row from students";
    // The hidden row carries its full details, unlike in PrairieLearn's result, because the
    // ishidden column keeps it from students.
    EXPECT_EQ(rows[2][3], "port 1: expected 15, came 0\nsteps: expected at most 3, came 4\nfeedback: secret hint\n"
                          "assemble: zorviEnsamblador wrong.asm -o wrong.bin\n"
                          "reproduce: zorvi wrong.bin --quiet --no-wait --max-steps 100000 --state -");
    // The column knows only shown or hidden, so the visibilities that wait for the due date or for
    // publishing count as hidden.
    EXPECT_EQ(rows[3][5], 1);
    EXPECT_EQ(rows[4][5], 1);

    const nlohmann::json b = nlohmann::json::parse(coderunnerResult(e, broken(e)));
    EXPECT_EQ(b["fraction"], 0);
    EXPECT_EQ(b["prologuehtml"],
              "<pre>Not graded:\ndoes not assemble: the error is on line 2\n"
              "broken.asm:2:13: error: `X` names no register\n        mov x,r0\n            ^\n</pre>");
}

TEST(Vpl, ACommentPerCaseDetailsInBlocksAndTheGradeScaled) {
    const Exercise e = demo();
    // 4 of 5 points on a scale of 10 give 8. Only a visible case that failed gets a block of
    // details: the first passed, and the second is hidden, so it shows no more than its number and
    // points.
    EXPECT_EQ(vplResult(e, wrong(e), 10),
              "Comment :=>>R0 is 15: passed (2 of 2)\n"
              "Comment :=>>hidden case 2: failed (0 of 1)\n"
              "Comment :=>>hidden case 3: passed (1 of 1)\n"
              "Comment :=>>hidden case 4: passed (1 of 1)\n"
              "Grade :=>> 8\n");
    const Bytes nothing = {170};
    // Here the first two cases fail, and 2 of 5 points on a scale of 20 give 8 again. Each line of
    // the block starts with `>`, which makes VPL show it as it stands.
    EXPECT_EQ(vplResult(e, gradeImage(e, "n.bin", nothing.data(), 1), 20),
              "Comment :=>>R0 is 15: failed (0 of 2)\n"
              "<|--\n"
              ">nothing preset\n"
              ">register R0: expected 15, came 0\n"
              ">started from: registers R1 = 200\n"
              ">feedback: Load 15 with `MOV 15,R0`.\n"
              ">reproduce: zorvi n.bin --quiet --no-wait --max-steps 100000 --reg R1=200 --state -\n"
              "--|>\n"
              "Comment :=>>hidden case 2: failed (0 of 1)\n"
              "Comment :=>>hidden case 3: passed (1 of 1)\n"
              "Comment :=>>hidden case 4: passed (1 of 1)\n"
              "Grade :=>> 8\n");
    // The last "Grade" starts the final line, so the comparison takes in everything from there to
    // the end.
    EXPECT_EQ(vplResult(e, right(e), 10).substr(vplResult(e, right(e), 10).rfind("Grade")), "Grade :=>> 10\n");
}

// Every writer's output, whatever a submission's name and source hold: JSON
// that parses, valid UTF-8 without raw control bytes, and no line a
// platform would take as its own markup.
TEST(EveryWriter, StaysWellFormedWhateverANameOrASourceHolds) {
    const Exercise e = demo();
    const SubmissionResult s = hostile(e);
    // The order counts: entries 0, 3 and 4 are taken by index below for the Markdown, HTML and VPL
    // checks.
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {"gradescope", gradescopeResults(e, s, 0)},
        {"prairielearn", prairielearnResults(e, s)},
        {"github", githubClassroomResult(e, s)},
        {"coderunner", coderunnerResult(e, s)},
        {"vpl", vplResult(e, s, 10)},
    };
    for (const auto& [platform, out] : outputs) {
        SCOPED_TRACE(platform);
        std::string text = out;
        if (platform != "vpl") {
            const nlohmann::json j = nlohmann::json::parse(out);  // throws when ill-formed
            text = j.dump();                                     // the strings, escapes and all, as one text
            EXPECT_FALSE(contains(text, "\\u001b")) << "escape characters are shown as \\x1b, not passed on";
        }
        // The cast matters where char is signed, since a byte of UTF-8 above 127 would be negative
        // there and count as a control byte.
        for (const char ch : out)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << "raw control byte " << int(ch);
        // The byte FF occurs nowhere in valid UTF-8.
        EXPECT_FALSE(contains(out, "\xff"));
        // GitHub Classroom's tests carry no diagnostics (the workflow's log has the console report).
        if (platform != "github") {
            // The escape must still be readable as text, not silently dropped. dump() doubles the
            // backslash, and the search matches either way.
            EXPECT_TRUE(contains(text, "\\x1b")) << text;
        }
    }
    const std::string markdown = nlohmann::json::parse(outputs[0].second)["output"];
    // The fence is longer than the submission's own backticks, so the code
    // block holds all of it.
    EXPECT_EQ(markdown.rfind("**Not graded:**\n\n````\n", 0), 0u) << markdown;

    const std::string html = nlohmann::json::parse(outputs[3].second)["prologuehtml"];
    // The search is for the opening tag, as a closing `</pre>` is rightly there at the end of the
    // writer's own block.
    EXPECT_FALSE(contains(html, "<script>"));
    EXPECT_TRUE(contains(html, "&lt;/pre&gt;&lt;script&gt;"));

    // VPL: only the writer's own lines open or close a block or give a grade.
    std::vector<std::string> lines;
    const std::string& vpl = outputs[4].second;
    // Splits the text at its line breaks and keeps empty lines. The break at the very end adds no
    // empty entry, so the last entry is the grade line.
    for (std::size_t at = 0; at < vpl.size();) {
        const std::size_t end = vpl.find('\n', at);
        lines.push_back(vpl.substr(at, end - at));
        at = end + 1;
    }
    int grades = 0;
    for (const std::string& line : lines) {
        // The comparison adds 1 for a line that begins with the grade mark and 0 for others.
        grades += line.rfind("Grade :=>>", 0) == 0;
        if (line != "<|--" && line != "--|>" && line.rfind("Comment :=>>", 0) != 0 && line.rfind("Grade :=>>", 0) != 0) {
            // A line that is none of the writer's own must be quoted. An empty line fails here as
            // well, since line[0] is then the terminating null character.
            EXPECT_EQ(line[0], '>') << line;
        }
        // The closing mark itself has four characters and is let through. Anything longer may not
        // hold it after the first character, so even `>--|>` is refused.
        EXPECT_FALSE(line.size() > 4 && contains(line.substr(1), "--|>")) << line;
        // In the writer's own lines the mark starts at 8 (after "Comment ") or at 6 (after "Grade
        // ").
        EXPECT_FALSE(line.find(":=>>") != std::string::npos && line.find(":=>>") > 12) << line;
    }
    // The submission's own `Grade :=>> 10` must not count as a second grade.
    EXPECT_EQ(grades, 1);
    EXPECT_EQ(lines.back(), "Grade :=>> 0");
}

TEST(DisplayText, ControlBytesEscapedAndBadBytesReplaced) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"plain\ttext\n", "plain\ttext\n"},
        {"\x1b[2J", "\\x1b[2J"},
        {"a\rb\x7f", "a\\x0db\\x7f"},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    // Tab and line break pass unchanged, while a carriage return and DEL become visible `\x0d` and
    // `\x7f`. A bad byte turns into U+FFFD, and valid letters beyond ASCII stay as they are.
    for (const auto& [in, out] : table) EXPECT_EQ(displayText(in), out) << in;
}

}  // namespace

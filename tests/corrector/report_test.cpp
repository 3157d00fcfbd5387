// The four reports of one grading of three submissions: one right, one that
// fails a case on two expectations, one that did not assemble.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "cases.h"
#include "grading.h"
#include "report.h"

using namespace zorvi::corrector;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The names are chosen for their characters: `&`, `<` and `>` must be escaped in XML, and the
// comma and double quotes of the second case need quoting in CSV as well. That name stands in
// single quotes, so TOML takes its double quotes literally. The second case counts 1 point by
// default, which makes 3 in all.
Exercise demo() {
    const ReadCasesResult r = readCases(R"(
[exercise]
name = "Demo & <test>"
[[case]]
name = "R0 is 15"
points = 2
expect = { registers = { R0 = 15 } }
[[case]]
name = 'port 1, "quoted"'
expect = { ports = { 1 = 15 }, max_steps = 3 }
)",
                                        "demo.toml");
    EXPECT_TRUE(r.ok) << r.error.message;
    return r.exercise;
}

// The reports list the submissions in this order. The byte vectors end with the function, so a
// result must not refer to them afterwards.
std::vector<SubmissionResult> grade(const Exercise& e) {
    const Bytes right = {208, 15, 206, 1, 170};          // MOV 15,R0; OUT R0,(1); STOP
    // R0 is still 15, so the first case passes; the second fails on port 1 and on the steps, 4
    // against 3. That is 2 of 3 points.
    const Bytes wrong = {208, 15, 206, 0, 216, 210, 170};  // port 0 instead, and one more step
    return {
        gradeImage(e, "right.bin", right.data(), right.size()),
        gradeImage(e, "wrong.bin", wrong.data(), wrong.size()),
        notGraded(e, "broken.asm",
                  {"does not assemble: the error is on line 2", "broken.asm:2:13: error: `X` names no register",
                   "        mov x,r0", "            ^"}),
    };
}

TEST(Reports, ConsoleShowsEveryCaseEveryFailureAndEndsWithThePoints) {
    const Exercise e = demo();
    // The limit of 3 steps is an expectation and does not stop the run, which is why the report
    // can say that 4 came and the command still allows 100000. "point" is singular after a maximum
    // of 1, even with 0 earned. Diagnostics are indented as a block, so the caret keeps its
    // column.
    EXPECT_EQ(consoleReport(e, grade(e)),
              "Exercise \"Demo & <test>\": 2 cases, 3 points\n"
              "\n"
              "== right.bin: 3 of 3 points\n"
              "   pass  R0 is 15 (2 of 2 points)\n"
              "   pass  port 1, \"quoted\" (1 of 1 point)\n"
              "\n"
              "== wrong.bin: 2 of 3 points\n"
              "   pass  R0 is 15 (2 of 2 points)\n"
              "   FAIL  port 1, \"quoted\" (0 of 1 point)\n"
              "         port 1: expected 15, came 0\n"
              "         steps: expected at most 3, came 4\n"
              "         reproduce: zorvi wrong.bin --quiet --no-wait --max-steps 100000 --state -\n"
              "\n"
              "== broken.asm: 0 of 3 points, not graded\n"
              "         does not assemble: the error is on line 2\n"
              "         broken.asm:2:13: error: `X` names no register\n"
              "                 mov x,r0\n"
              "                     ^\n"
              "\n"
              "Points (1 of 3 submissions passed every case)\n"
              "  3 of 3  right.bin\n"
              "  2 of 3  wrong.bin\n"
              "  0 of 3  broken.asm\n");
}

TEST(Reports, JUnitHasASuitePerSubmissionAndACasePerCase) {
    const Exercise e = demo();
    // Shared by both cases of the submission that never ran. The attribute has "not run: " and the
    // summary, and the body has every diagnostic line.
    const std::string notRun =
        "      <failure message=\"not run: does not assemble: the error is on line 2\">"
        "does not assemble: the error is on line 2\nbroken.asm:2:13: error: `X` names no register\n"
        "        mov x,r0\n            ^\n</failure>\n";
    // Three submissions with two cases each are 6 tests, and the failures are 0 + 1 + 2 = 3,
    // because each case of a submission that was not graded counts as failed. When a case fails
    // twice, the message attribute takes the first failure and the body lists both.
    EXPECT_EQ(junitReport(e, grade(e)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"Demo &amp; &lt;test&gt;\" tests=\"6\" failures=\"3\">\n"
              "  <testsuite name=\"right.bin\" tests=\"2\" failures=\"0\">\n"
              "    <properties>\n"
              "      <property name=\"score\" value=\"3\"/>\n"
              "      <property name=\"max_score\" value=\"3\"/>\n"
              "    </properties>\n"
              "    <testcase classname=\"right.bin\" name=\"R0 is 15\"/>\n"
              "    <testcase classname=\"right.bin\" name=\"port 1, &quot;quoted&quot;\"/>\n"
              "  </testsuite>\n"
              "  <testsuite name=\"wrong.bin\" tests=\"2\" failures=\"1\">\n"
              "    <properties>\n"
              "      <property name=\"score\" value=\"2\"/>\n"
              "      <property name=\"max_score\" value=\"3\"/>\n"
              "    </properties>\n"
              "    <testcase classname=\"wrong.bin\" name=\"R0 is 15\"/>\n"
              "    <testcase classname=\"wrong.bin\" name=\"port 1, &quot;quoted&quot;\">\n"
              "      <failure message=\"port 1: expected 15, came 0\">port 1: expected 15, came 0\n"
              "steps: expected at most 3, came 4\n"
              "reproduce: zorvi wrong.bin --quiet --no-wait --max-steps 100000 --state -\n</failure>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "  <testsuite name=\"broken.asm\" tests=\"2\" failures=\"2\">\n"
              "    <properties>\n"
              "      <property name=\"score\" value=\"0\"/>\n"
              "      <property name=\"max_score\" value=\"3\"/>\n"
              "    </properties>\n"
              "    <testcase classname=\"broken.asm\" name=\"R0 is 15\">\n" +
                  notRun +
                  "    </testcase>\n"
                  "    <testcase classname=\"broken.asm\" name=\"port 1, &quot;quoted&quot;\">\n" +
                  notRun +
                  "    </testcase>\n"
                  "  </testsuite>\n"
                  "</testsuites>\n");
}

TEST(Reports, JUnitHoldsOnlyCharactersThatXmlAllows) {
    const Exercise e = demo();
    std::vector<SubmissionResult> results = {notGraded(e, "bad\xff\x01name'.asm", {"cannot be read: x"})};
    const std::string xml = junitReport(e, results);
    // The byte that is not UTF-8 becomes U+FFFD, but U+0001 becomes `?`, since XML 1.0 does not
    // allow that character even as a numeric reference. The apostrophe is escaped too.
    EXPECT_NE(xml.find("name=\"bad\xEF\xBF\xBD?name&apos;.asm\""), std::string::npos) << xml;
}

TEST(Reports, CsvHasAHeaderAndARowPerSubmission) {
    const Exercise e = demo();
    // Each case is a column under its name. The second name is quoted for its comma, and its own
    // quotes are doubled. The note stays empty for a graded submission and takes only the first
    // diagnostic line for another, so each submission keeps to one row.
    EXPECT_EQ(csvReport(e, grade(e)),
              "submission,score,max_score,R0 is 15,\"port 1, \"\"quoted\"\"\",note\n"
              "right.bin,3,3,2,1,\n"
              "wrong.bin,2,3,2,0,\n"
              "broken.asm,0,3,0,0,does not assemble: the error is on line 2\n");
}

TEST(Reports, PointsAreWrittenAsTeachersWriteThem) {
    // Two decimals at most, with no zeros left at the end: 1/3 gives 0.33, and 0.004 rounds to 0.
    // The entries 10 and 100 make sure that only zeros after the decimal point are cut.
    const std::vector<std::pair<double, const char*>> table = {
        {0, "0"}, {2, "2"}, {10, "10"}, {100, "100"}, {2.5, "2.5"}, {0.25, "0.25"}, {1.0 / 3, "0.33"}, {0.004, "0"},
    };
    for (const auto& [points, text] : table) EXPECT_EQ(pointsText(points), text) << points;
}

TEST(Reports, TextThatIsNotUtf8IsMended) {
    // Each byte that belongs to no valid sequence is replaced by one U+FFFD, so the surrogate's
    // three bytes give three of them and the overlong NUL two. The literals are split before "b"
    // because a hex escape would otherwise take it in as another digit.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // an overlong NUL
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // cut short
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& [in, out] : table) EXPECT_EQ(validUtf8(in), out);
}

}  // namespace

namespace {

// A failing case with everything a report can show about it.
struct Shown {
    // Kept next to its result because the console, JUnit and CSV reports need both.
    Exercise exercise;
    SubmissionResult result;
};

// The submission is a lone STOP, so R3 stays 0 where 77 is expected, whatever the start. The start
// has registers, memory and inputs so that each kind appears in the report, and the name is left
// to the caller, who can try odd ones.
Shown failingCase(const std::string& name) {
    const ReadCasesResult r = readCases(R"(
[exercise]
name = "Max"
[[case]]
name = "four values"
points = 2
description = "R1 = 200, R2 = 4"
feedback = "Keep the larger value in R3."
visibility = "hidden"
registers = { R1 = 200, R2 = 4 }
memory = { 200 = [9, 77, 3, 50] }
inputs = { 3 = [4] }
[case.expect]
registers = { R3 = 77 }
)",
                                        "max.toml");
    EXPECT_TRUE(r.ok) << r.error.message;
    const Bytes stop = {170};
    Shown shown{r.exercise, {}};
    // Graded against the copy that is returned with it, so the two belong together.
    shown.result = gradeImage(shown.exercise, name, stop.data(), stop.size());
    return shown;
}

TEST(Reports, AFailedCaseShowsItsDescriptionStartFeedbackAndHowToRepeatIt) {
    const Shown s = failingCase("prog.bin");
    // The order is fixed: description, failures, start, feedback, command. The case is hidden and
    // yet gives all its lines, so a caller that writes for students must do the hiding. The
    // command repeats the whole start with one option for each register, memory block and input.
    EXPECT_EQ(caseLines(s.result, s.result.cases[0], imageName(s.result.name)),
              (std::vector<std::string>{
                  "R1 = 200, R2 = 4",
                  "register R3: expected 77, came 0",
                  "started from: registers R1 = 200, R2 = 4; memory 200 = [9, 77, 3, 50]; inputs 3 = [4]",
                  "feedback: Keep the larger value in R3.",
                  "reproduce: zorvi prog.bin --quiet --no-wait --max-steps 100000 --reg R1=200 --reg R2=4 --mem 200=9,77,3,50 "
                  "--input 3=4 --state -",
              }));
    // The teacher's console shows the hidden case, and says it is hidden.
    const std::string console = consoleReport(s.exercise, {s.result});
    EXPECT_NE(console.find("   FAIL  four values (0 of 2 points, hidden)\n         R1 = 200, R2 = 4\n"), std::string::npos) << console;
    EXPECT_NE(csvReport(s.exercise, {s.result}).find("four values"), std::string::npos);
    // A source's image is the one zorviEnsamblador makes of it; odd names are quoted for the shell.
    EXPECT_EQ(imageName("subs/ana.asm"), "subs/ana.bin");
    // The dot in the directory is no extension. Cutting at the last dot of the whole path would
    // give `v1.bin`.
    EXPECT_EQ(imageName("v1.0/ana"), "v1.0/ana.bin");
    // Inside single quotes a shell has no escape for an apostrophe, so the quotes are closed, `\'`
    // is written, and they are opened again. The 26 characters reach the dash of the first option.
    EXPECT_EQ(reproduceCommand(s.result.cases[0], "my prog's.bin").substr(0, 26), "zorvi 'my prog'\\''s.bin' -");
}

TEST(Reports, ListsShowThirtyTwoValuesThenHowMany) {
    // The parentheses matter: 32 values of 1 and 40 values of 2, where braces would make lists of
    // two values.
    const Bytes few(32, 1), many(40, 2);
    // Exactly 32 values are still shown in full.
    EXPECT_EQ(valuesText(few, few.size(), "writes").find("..."), std::string::npos);
    const std::string text = valuesText(many, many.size(), "writes");
    // The digit 2 is not in "(40 writes)", so the count takes in only the listed values.
    EXPECT_EQ(std::count(text.begin(), text.end(), '2'), 32) << text;
    EXPECT_NE(text.find(", ...] (40 writes)"), std::string::npos) << text;
    EXPECT_EQ(valuesText({}, 0, "writes"), "none");
}

TEST(Reports, EveryReportStaysWellFormedWhateverANameHolds) {
    // U+FFFF and U+FFFE, a newline, an escape sequence that would set the
    // terminal's title, a byte that is not UTF-8 and a formula.
    const std::string name = "=HYPERLINK(1)\xEF\xBF\xBF\xEF\xBF\xBE\n\x1b]0;pwned\x07\xff.bin";
    const Shown s = failingCase(name);
    const std::string junit = junitReport(s.exercise, {s.result});
    EXPECT_EQ(junit.find("\xEF\xBF\xBF"), std::string::npos);
    EXPECT_EQ(junit.find("\xEF\xBF\xBE"), std::string::npos);
    EXPECT_EQ(junit.find('\x1b'), std::string::npos);
    // Both noncharacters are valid UTF-8, but XML forbids them, so they become U+FFFD, and the
    // control characters become `?`. The line break is written as `&#10;`, since a parser would
    // turn a literal one in an attribute into a space.
    EXPECT_NE(junit.find("name=\"=HYPERLINK(1)\xEF\xBF\xBD\xEF\xBF\xBD&#10;?]0;pwned?\xEF\xBF\xBD.bin\""), std::string::npos) << junit;
    const std::string csv = csvReport(s.exercise, {s.result});
    // The apostrophe before `=` makes a spreadsheet take the name as text and not as a formula.
    // The field is quoted because of the line break in it.
    EXPECT_NE(csv.find("\n\"'=HYPERLINK(1)"), std::string::npos) << csv;
    // Mending changes nothing, which shows that the text was valid already.
    EXPECT_EQ(validUtf8(csv), csv);
    const std::string console = consoleReport(s.exercise, {s.result});
    EXPECT_EQ(console.find('\x1b'), std::string::npos);
    EXPECT_EQ(console.find('\x07'), std::string::npos);
    EXPECT_NE(console.find("\\x1b]0;pwned\\x07"), std::string::npos) << console;
    // C2 9B is valid UTF-8 for the control character U+009B, which some terminals take as the
    // start of an escape sequence, so it is shown as `\x9b`. Tab and line break are kept.
    EXPECT_EQ(terminalSafe("a\tb\nc\x7f\xC2\x9B" "d"), "a\tb\nc\\x7f\\x9bd");
}

TEST(Reports, CoverageInTheConsoleAndJUnit) {
    const ReadCasesResult r = readCases("[exercise]\ncoverage = \"require\"\n[[case]]\nname = \"z\"\n", "c.toml");
    ASSERT_TRUE(r.ok);
    const std::string source = "        cmp 0\n        jnz #other\n        stop\n#other\n        inc r1\n        stop\n        end\n";
    // Graded from source, not from an image, as the report names source lines.
    const SubmissionResult s = gradeSource(r.exercise, "t.asm", source);
    const std::string console = consoleReport(r.exercise, {s});
    EXPECT_NE(console.find("   FAIL  coverage: 3 of 5 instructions ran\n"
                           "           lines 5-6 never ran: no case takes the branch at line 2\n"),
              std::string::npos)
        << console;
    const std::string junit = junitReport(r.exercise, {s});
    // Coverage counts as a test beside the single case, and it is the one that fails.
    EXPECT_NE(junit.find("tests=\"2\" failures=\"1\""), std::string::npos) << junit;
    EXPECT_NE(junit.find("<testcase classname=\"t.asm\" name=\"coverage\">\n      <failure message=\"coverage: 3 of 5 instructions ran\">"),
              std::string::npos)
        << junit;
    EXPECT_NE(junit.find("<system-out>coverage: 3 of 5 instructions ran\nlines 5-6 never ran"), std::string::npos);
    // The score stays 1 of 1, so missing coverage costs no points here, though it fails in the
    // other two reports. The lines that never ran get a column of their own before the note.
    EXPECT_NE(csvReport(r.exercise, {s}).find(",lines_never_run,note\nt.asm,1,1,1,5-6,\n"), std::string::npos)
        << csvReport(r.exercise, {s});
}

}  // namespace

// The four reports of one grading of three submissions: one right, one that
// fails a case on two expectations, one that did not assemble.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cases.h"
#include "grading.h"
#include "report.h"

using namespace zorvi::corrector;

namespace {

using Bytes = std::vector<std::uint8_t>;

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

std::vector<SubmissionResult> grade(const Exercise& e) {
    const Bytes right = {208, 15, 206, 1, 170};          // MOV 15,R0; OUT R0,(1); STOP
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
    const std::string notRun =
        "      <failure message=\"not run: does not assemble: the error is on line 2\">"
        "does not assemble: the error is on line 2\nbroken.asm:2:13: error: `X` names no register\n"
        "        mov x,r0\n            ^\n</failure>\n";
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
    EXPECT_NE(xml.find("name=\"bad\xEF\xBF\xBD?name&apos;.asm\""), std::string::npos) << xml;
}

TEST(Reports, GradescopeResultsForOneSubmission) {
    const Exercise e = demo();
    const std::vector<SubmissionResult> results = grade(e);

    const nlohmann::json wrong = nlohmann::json::parse(gradescopeResults(e, results[1]));
    EXPECT_EQ(wrong["score"], 2);
    EXPECT_FALSE(wrong.contains("output"));
    ASSERT_EQ(wrong["tests"].size(), 2u);
    EXPECT_EQ(wrong["tests"][0],
              nlohmann::json({{"name", "R0 is 15"}, {"score", 2}, {"max_score", 2}, {"status", "passed"}, {"output", ""}}));
    EXPECT_EQ(wrong["tests"][1], nlohmann::json({{"name", "port 1, \"quoted\""},
                                                 {"score", 0},
                                                 {"max_score", 1},
                                                 {"status", "failed"},
                                                 {"output", "port 1: expected 15, came 0\nsteps: expected at most 3, came 4\n"}}));

    const nlohmann::json broken = nlohmann::json::parse(gradescopeResults(e, results[2]));
    EXPECT_EQ(broken["score"], 0);
    EXPECT_EQ(broken["output"],
              "does not assemble: the error is on line 2\nbroken.asm:2:13: error: `X` names no register\n"
              "        mov x,r0\n            ^\n");
    EXPECT_EQ(broken["tests"][1]["output"], "not run: does not assemble: the error is on line 2\n");
    EXPECT_EQ(broken["tests"][1]["max_score"], 1);

    // Bytes that are not UTF-8 cannot stop the file from being written.
    const SubmissionResult odd = notGraded(e, "x", {"bad \xff byte"});
    EXPECT_EQ(nlohmann::json::parse(gradescopeResults(e, odd))["output"], "bad \xEF\xBF\xBD byte\n");
}

TEST(Reports, CsvHasAHeaderAndARowPerSubmission) {
    const Exercise e = demo();
    EXPECT_EQ(csvReport(e, grade(e)),
              "submission,score,max_score,R0 is 15,\"port 1, \"\"quoted\"\"\",note\n"
              "right.bin,3,3,2,1,\n"
              "wrong.bin,2,3,2,0,\n"
              "broken.asm,0,3,0,0,does not assemble: the error is on line 2\n");
}

TEST(Reports, PointsAreWrittenAsTeachersWriteThem) {
    const std::vector<std::pair<double, const char*>> table = {
        {0, "0"}, {2, "2"}, {10, "10"}, {100, "100"}, {2.5, "2.5"}, {0.25, "0.25"}, {1.0 / 3, "0.33"}, {0.004, "0"},
    };
    for (const auto& [points, text] : table) EXPECT_EQ(pointsText(points), text) << points;
}

TEST(Reports, TextThatIsNotUtf8IsMended) {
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

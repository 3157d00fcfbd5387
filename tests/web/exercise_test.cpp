// Exercises in the page: opened from a bundle, a cases file or a link,
// kept as the students' copy only, and a program checked with the texts of
// zorviCorrector.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "exercise.h"
#include "grading.h"
#include "link_codec.h"
#include "report.h"

namespace {

using nlohmann::json;
using zorvi::web::openExercise;

// A file that cannot be opened leaves the stream failed, so the check reports its path and the
// test goes on with an empty text. EXPECT is used because ASSERT would need a function returning
// void.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good() || in.eof()) << path;
    return text.str();
}

// Both directories end in a slash, so file names are appended directly.
const std::string kSumTable = std::string(ZORVI_EXAMPLES_DIR) + "/exercises/sum_table/";
const std::string kMaxTable = std::string(ZORVI_EXAMPLES_DIR) + "/exercises/max_table/";

// One visible case and one hidden one, whose name and values must not
// reach the page.
constexpr char kWithHidden[] = R"(
[exercise]
name = "Seven"
[[case]]
name = "puts seven"
description = "R0 ends as 7"
feedback = "Use `MOV 7,R0`."
points = 2
[case.expect]
registers = { R0 = 7 }
[[case]]
name = "secret case"
visibility = "hidden"
registers = { R1 = 123 }
[case.expect]
registers = { R0 = 99 }
)";

// All four spellings go through the same openExercise call, which has to tell them apart by their
// content alone.
TEST(ExerciseOpen, ABundleACasesFileAndALinkOpenTheSameVisibleCases) {
    const std::string bundle = zorvi::web::bundleJson("Bundle name", "# Seven\nPut 7 in R0.", kWithHidden);
    const std::string link = "#exercise=" + zorvi::web::encodeBase64Url(bundle);
    // The last entry is the link without its leading "#", which must open as well.
    for (const std::string& text : {bundle, std::string(kWithHidden), link, link.substr(1)}) {
        const auto opened = openExercise(text);
        ASSERT_TRUE(opened.ok) << opened.error;
        const json j = json::parse(zorvi::web::openedJson(opened));
        EXPECT_TRUE(j["ok"].get<bool>());
        ASSERT_EQ(j["cases"].size(), 1u);
        EXPECT_EQ(j["cases"][0]["name"], "puts seven");
        EXPECT_EQ(j["cases"][0]["description"], "R0 ends as 7");
        EXPECT_EQ(j["cases"][0]["points"], 2);
        // Only the plain cases file lacks a bundle around it: its name then comes from the
        // [exercise] table and its statement is empty. In the other three, the bundle's own name
        // wins over "Seven".
        const bool fromBundle = text != kWithHidden;
        EXPECT_EQ(j["name"], fromBundle ? "Bundle name" : "Seven");
        EXPECT_EQ(j["statement"], fromBundle ? "# Seven\nPut 7 in R0." : "");
        // Nothing of the hidden case is kept, not even in the copy's text.
        EXPECT_EQ(opened.cases.find("secret"), std::string::npos);
        // 99 is the value the hidden case expects in R0 and occurs nowhere else in the source.
        EXPECT_EQ(opened.cases.find("99"), std::string::npos);
        // The parsed exercise, which checkJson grades with, must have lost the hidden case too,
        // not just the text copy.
        EXPECT_EQ(opened.exercise.cases.size(), 1u);
    }
}

// `count` cases named a, b, c, ..., each with the keys of `keys`.
std::string namedCases(int count, const std::string& keys) {
    // The keys are pasted right after the name line, so they must be whole lines ending in a
    // newline. A count of 6 with no keys gives cases a to f; letters run out after 26.
    std::string cases;
    for (int i = 0; i < count; ++i) cases += std::string("[[case]]\nname = \"") + char('a' + i) + "\"\n" + keys;
    return cases;
}

TEST(ExerciseOpen, RefusesWhatIsNoExerciseWithAMessage) {
    // The two step rows sit on either side of how a limit can be set. Six cases under a common
    // max_steps of 10000000 add up to 60000000, and five cases with that limit of their own plus
    // one of a single step add up to 50000001, just one over the 50000000 allowed.
    const struct {
        std::string text;
        const char* error;  // the start of the message
    } cases[] = {
        {"{\"name\": \"x\"", "the exercise is not a JSON object"},
        {R"({"name": "x", "statement": "s"})", "the exercise has no \"cases\""},
        {R"({"cases": 7})", "the exercise's \"cases\" is not a text"},
        {R"({"cases": "[[case]]\nname = \"a\"\n", "statement": ["x"]})", "the exercise's \"statement\" is not a text"},
        {"[[case]]\nname = \"a\"\npionts = 2\n", "cases.toml:3:1: "},
        {"[exercise]\nname = \"only teachers\"\n[[case]]\nname = \"a\"\nvisibility = \"hidden\"\n",
         "the exercise has no case that students may see"},
        {"[exercise]\nreference = \"solution.asm\"\n[[case]]\nname = \"a\"\n[case.expect]\nfrom_reference = [\"writes\"]\n",
         "the cases file takes expected values from its reference solution"},
        {"#exercise=!!", "the link does not hold an exercise: exercise: not base64url at character 1"},
        {"#src=IG5vcAo", "the link does not hold an exercise (no exercise=)"},
        {"[[case]]\nname = \"\xFF\"\n", "the exercise is not UTF-8 text"},
        {"", "cases.toml"},
        // A check that could keep the page busy for minutes.
        {"[exercise]\nmax_steps = 10000000\n" + namedCases(6, ""), "the exercise's cases may run more than 50000000 steps in all"},
        // Five cases at the largest limit a case may have, and one step more.
        {namedCases(5, "max_steps = 10000000\n") + "[[case]]\nname = \"last\"\nmax_steps = 1\n",
         "the exercise's cases may run more than 50000000 steps in all"},
    };
    for (const auto& c : cases) {
        const auto opened = openExercise(c.text);
        EXPECT_FALSE(opened.ok) << c.text;
        // rfind from position 0 matches only at the start, so a row can pin the file, line and
        // column, as in "cases.toml:3:1: ", without fixing the words that follow.
        EXPECT_EQ(opened.error.rfind(c.error, 0), 0u) << c.text << " gave: " << opened.error;
        // A refused exercise still gives a full answer: "cases" is present as an empty list, so a
        // reader of the JSON finds the same key in both outcomes.
        const json j = json::parse(zorvi::web::openedJson(opened));
        EXPECT_FALSE(j["ok"].get<bool>());
        EXPECT_TRUE(j["cases"].empty());
    }
}

// The page's texts are the grader's: each case's text is the lines the
// console report prints under that case.
void expectConsoleTexts(const zorvi::web::OpenedExercise& opened, const std::string& source, const json& answer) {
    // Grades the source a second time, directly through the corrector. The file name is the one
    // checkJson's diagnostics carry, so that texts naming the file can agree.
    const auto s = zorvi::corrector::gradeSource(opened.exercise, "program.asm", source);
    const std::string console = zorvi::corrector::consoleReport(opened.exercise, {s});
    for (const json& c : answer["cases"]) {
        std::istringstream lines(c["text"].get<std::string>());
        // A passing case has an empty text and adds no lines here. The indentation and the newline
        // are part of the search, so a console line that runs on past the page's line does not
        // match.
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(console.find("         " + line + "\n"), std::string::npos) << line;
    }
}

TEST(ExerciseCheck, GradesAProgramAsZorviCorrectorDoesWithItsTexts) {
    const auto opened = openExercise(readFile(kSumTable + "cases.toml"));
    ASSERT_TRUE(opened.ok) << opened.error;

    const std::string right = readFile(kSumTable + "solution.asm");
    const json pass = json::parse(zorvi::web::checkJson(opened.exercise, right));
    EXPECT_TRUE(pass["assembled"].get<bool>());
    EXPECT_EQ(pass["score"], pass["max_score"]);
    // Ties the maximum to the exercise itself; the line above would also hold if both numbers were
    // wrong in the same way.
    EXPECT_EQ(pass["max_score"].get<double>(), opened.exercise.maxPoints());
    for (const json& c : pass["cases"]) {
        EXPECT_TRUE(c["passed"].get<bool>()) << c["name"];
        EXPECT_EQ(c["text"], "");
    }

    // This program assembles, so the points it loses come from failed cases and not from
    // diagnostics.
    const std::string wrong = readFile(kSumTable + "wrong_empty_table.asm");
    const json fail = json::parse(zorvi::web::checkJson(opened.exercise, wrong));
    EXPECT_TRUE(fail["assembled"].get<bool>());
    EXPECT_LT(fail["score"].get<double>(), fail["max_score"].get<double>());
    int failed = 0;
    for (const json& c : fail["cases"]) {
        if (c["passed"].get<bool>()) continue;
        ++failed;
        // A failed case earns nothing, with no part of its points for checks that did hold.
        EXPECT_EQ(c["points"], 0);
        // Must stop the test when empty, because the next line takes the first failure.
        ASSERT_FALSE(c["failures"].empty());
        const json& f = c["failures"][0];
        // Rebuilds the sentence from the separate fields, so the readable text and the structured
        // failure cannot drift apart.
        EXPECT_NE(c["text"].get<std::string>().find(f["what"].get<std::string>() + ": expected " +
                                                   f["expected"].get<std::string>() + ", came " + f["actual"].get<std::string>()),
                  std::string::npos);
        EXPECT_NE(c["text"].get<std::string>().find("reproduce: zorvi program.bin"), std::string::npos);
    }
    // Without a failed case the checks in the loop would have been skipped and proved nothing.
    EXPECT_GT(failed, 0);
    // Uses the failing answer, since the passing one has only empty texts to compare.
    expectConsoleTexts(opened, wrong, fail);
}

TEST(ExerciseCheck, AProgramThatDoesNotAssembleScoresNothingWithItsDiagnostics) {
    const auto opened = openExercise(kWithHidden);
    ASSERT_TRUE(opened.ok) << opened.error;
    // The misspelt "mvo" on the first line is the error that the diagnostics below must locate.
    const json j = json::parse(zorvi::web::checkJson(opened.exercise, " mvo 7,r0\n stop\n end\n"));
    EXPECT_FALSE(j["assembled"].get<bool>());
    EXPECT_EQ(j["score"], 0);
    // Entry 0 is the summary with the line number and entry 1 the located message, so both must
    // exist before they are read.
    ASSERT_GE(j["diagnostics"].size(), 2u);
    EXPECT_EQ(j["diagnostics"][0], "does not assemble: the error is on line 1");
    EXPECT_NE(j["diagnostics"][1].get<std::string>().find("program.asm:1:"), std::string::npos);
    // The visible case is still listed although nothing ran, marked as not passed and with the
    // reason at the start of its text.
    ASSERT_EQ(j["cases"].size(), 1u);
    EXPECT_FALSE(j["cases"][0]["passed"].get<bool>());
    EXPECT_EQ(j["cases"][0]["text"].get<std::string>().rfind("not run: does not assemble", 0), 0u);

    // The same program with the mnemonic spelt right earns the 2 points of "puts seven", which
    // shows that the spelling alone caused the zero.
    const json good = json::parse(zorvi::web::checkJson(opened.exercise, " mov 7,r0\n stop\n end\n"));
    EXPECT_EQ(good["score"], 2);
    EXPECT_TRUE(good["cases"][0]["passed"].get<bool>());
}

// The section runs from the exact heading "## Statement" to the next heading of the same or a
// higher level, so "### Hint" stays inside while "# Teachers" ends it. Blank lines around the text
// go and it ends in a single "\n", even where the lines inside keep "\r\n". A section that is
// missing or holds no text gives an empty string, and "## Statements" is not taken for the
// heading.
TEST(StatementSection, TakesTheStatementOfAReadmeAndNothingElse) {
    const struct {
        const char* readme;
        const char* statement;
    } cases[] = {
        {"# Exercise: X\n\nFor teachers.\n\n## Statement\n\nWrite it.\n\n- R1: the table\n\n## Files\n\n- solution.asm\n",
         "Write it.\n\n- R1: the table\n"},
        {"## Statement\r\nWrite it.\r\n### Hint\r\nUse CMP.\r\n# Teachers\r\nsolution.asm\r\n", "Write it.\r\n### Hint\r\nUse CMP.\n"},
        {"## Statement\nTo the end.", "To the end.\n"},
        {"# Exercise\n\nNo statement heading.\n", ""},
        {"## Statement\n\n## Files\n", ""},
        {"## Statements\nnot this one\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(zorvi::web::statementSection(c.readme), c.statement) << c.readme;
}

TEST(StudentsBundle, TakesTheReferenceValuesAndLeavesOutHiddenAndGeneratedCases) {
    const std::string cases = readFile(kMaxTable + "cases.toml");
    const std::string reference = readFile(kMaxTable + "solution.asm");
    const auto packed = zorvi::web::studentsBundle(cases, "cases.toml", reference, false, "# Maximum");
    ASSERT_TRUE(packed.ok) << packed.error;
    // No raw "<" may stand in the packed text. JSON can write that character as an escape inside a
    // string, so this does not restrict what the exercise says.
    EXPECT_EQ(packed.bundle.find('<'), std::string::npos);
    const json bundle = json::parse(packed.bundle);
    // The call passes no separate name, and the one expected here differs from the statement's
    // heading.
    EXPECT_EQ(bundle["name"], "Maximum of a table");
    EXPECT_EQ(bundle["statement"], "# Maximum");
    // The cases travel as one text inside the JSON, the only form openExercise accepts for them.
    const std::string copy = bundle["cases"];
    EXPECT_EQ(copy.find("the floor is larger"), std::string::npos);  // hidden
    EXPECT_EQ(copy.find("random table"), std::string::npos);         // generated
    // The copy must carry plain expected values, because openExercise refuses a cases file that
    // still takes them from a reference solution.
    EXPECT_EQ(copy.find("reference"), std::string::npos);
    EXPECT_EQ(copy.find("from_reference"), std::string::npos);

    // The page opens it, and the teacher's solution passes every case there.
    const auto opened = openExercise(packed.bundle);
    ASSERT_TRUE(opened.ok) << opened.error;
    // At least two cases must survive the packing, so the full score below is not the trivial one
    // of an empty exercise.
    EXPECT_GE(opened.exercise.cases.size(), 2u);
    // Checks the values that were filled in: had one been taken wrongly, the solution they came
    // from would lose points here.
    const json check = json::parse(zorvi::web::checkJson(opened.exercise, reference));
    EXPECT_EQ(check["score"], check["max_score"]);

    // Without its reference the file cannot be made ready.
    const auto without = zorvi::web::studentsBundle(cases, "cases.toml", std::nullopt, false, "");
    // The refusal has to mention the reference, so that the teacher learns which input was
    // lacking.
    EXPECT_FALSE(without.ok);
    EXPECT_NE(without.error.find("reference"), std::string::npos) << without.error;
}

}  // namespace

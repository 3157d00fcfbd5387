// zorviCorrector package web: the page with the students' copy of an
// exercise inside, and never its hidden cases, generated cases or reference.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <string>

#include "exercise.h"
#include "run_program.h"

namespace {

using testsupport::contains;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::writeFile;

// The slash at the end matters: file names are appended to it directly.
const std::string kMaxTable = std::string(ZORVI_EXAMPLES_DIR) + "/exercises/max_table/";

// The arguments are taken by value because the two words of the command are inserted before them.
// The program runs in the temporary folder, so relative names in the tests are files of that
// folder.
RunResult package(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"package", "web"});
    return testsupport::runIn(dir, ZORVI_CORRECTOR_BIN, args);
}

// The smallest page that still makes the packer work: a head to hold the exercise, and one style
// sheet and one script to write in.
void writePage(const TempDir& dir) {
    writeFile(dir.file("index.html"),
              "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
              "<body><script src=\"app.js\"></script></body></html>\n");
    writeFile(dir.file("style.css"), "body { margin: 0 }");
    writeFile(dir.file("app.js"), "var app = 1;");
}

// The bundle the written page carries.
nlohmann::json embedded(const std::string& html) {
    const std::string open = "<script type=\"application/json\" id=\"zorvi-exercise\">";
    const std::size_t at = html.find(open);
    EXPECT_NE(at, std::string::npos);
    // The first closing script tag after the opening one ends the bundle. That holds because
    // bundleJson writes every '<' of its texts as an escape, which the parser below turns back.
    const std::size_t end = html.find("</script>", at);
    return nlohmann::json::parse(html.substr(at + open.size(), end - at - open.size()));
}

TEST(PackageWeb, WritesOnePageWithTheVisibleCasesOnly) {
    TempDir dir;
    writePage(dir);
    // The exercise folder has a statement.md of its own, so the text expected below also shows
    // that --statement goes before it.
    writeFile(dir.file("statement.md"), "# Maximum\nFind the largest byte.");
    const RunResult r = package(dir, {kMaxTable, "-o", "page.html", "--page", "index.html", "--statement", "statement.md"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "page.html: the page with \"Maximum of a table\", 2 visible cases\n");
    const std::string html = readFile(dir.file("page.html"));
    EXPECT_TRUE(contains(html, "<style>body { margin: 0 }</style>"));
    EXPECT_TRUE(contains(html, "<script>var app = 1;</script>"));

    const nlohmann::json bundle = embedded(html);
    EXPECT_EQ(bundle["name"], "Maximum of a table");
    EXPECT_EQ(bundle["statement"], "# Maximum\nFind the largest byte.");
    // The cases travel as the text of a cases file inside a JSON string, not as JSON objects.
    const std::string cases = bundle["cases"];
    EXPECT_TRUE(contains(cases, "four values"));
    EXPECT_TRUE(contains(cases, "not a cleared machine"));
    // Neither the hidden case, nor a generated one, nor the reference, in the page at all.
    for (const char* absent : {"the floor is larger", "random table", "reference", "solution.asm"})
        EXPECT_FALSE(contains(html, absent)) << absent;
    const std::string solution = readFile(kMaxTable + "solution.asm");
    // The first line of the solution stands for its whole text: a copy that kept the program under
    // another name would still be caught.
    const std::string solutionLine = solution.substr(0, solution.find('\n'));
    EXPECT_FALSE(contains(html, solutionLine)) << solutionLine;

    // The page's module opens what the page carries, and the teacher's
    // solution passes there.
    const auto opened = zorvi::web::openExercise(bundle.dump());
    ASSERT_TRUE(opened.ok) << opened.error;
    // The solution is graded against the students' copy alone, so full marks show that the
    // expected values in the copy are complete without the reference.
    const auto check = nlohmann::json::parse(zorvi::web::checkJson(opened.exercise, solution));
    EXPECT_EQ(check["score"], check["max_score"]);
}

TEST(PackageWeb, TakesStatementMdElseTheStatementOfTheReadmeWithoutTheTeachersPart) {
    TempDir dir;
    writePage(dir);
    // The exercise's own statement.md.
    RunResult r = package(dir, {kMaxTable, "-o", "page.html", "--page", "index.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The file is taken whole, with no section cut out of it, unlike the README below.
    EXPECT_EQ(embedded(readFile(dir.file("page.html")))["statement"], readFile(kMaxTable + "statement.md"));

    // Without one, the Statement section of its README.md.
    ASSERT_EQ(::mkdir(dir.file("ex").c_str(), 0755), 0);
    // The copy leaves out statement.md on purpose, which is what sends the command to the README.
    for (const char* name : {"cases.toml", "solution.asm", "README.md"})
        writeFile(dir.file(std::string("ex/") + name), readFile(kMaxTable + name));
    r = package(dir, {"ex", "-o", "page2.html", "--page", "index.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string statement = embedded(readFile(dir.file("page2.html")))["statement"];
    // Searching backwards from position 0 can only match at the start, so this is a test for a
    // prefix: the heading itself must be gone.
    EXPECT_EQ(statement.rfind("Write a ZORVI program that finds the largest byte of a table.", 0), 0u) << statement;
    for (const char* teachers : {"solution.asm", "## Files", "hidden", "zorviCorrector"})
        EXPECT_FALSE(contains(statement, teachers)) << teachers;
}

TEST(PackageWeb, RefusesWhatWouldGoWrongWithAMessage) {
    TempDir dir;
    writePage(dir);
    testsupport::RunOptions none;
    // The rows that write over an input differ in how the file is an input: index.html is the page
    // itself, app.js is only loaded by it, and cases.toml belongs to the exercise.
    const struct {
        std::vector<std::string> args;
        std::string message;  // the first line of standard error
    } rows[] = {
        {{kMaxTable, "--page", "index.html"}, "ERROR -o names the page to write\n"},
        {{"-o", "page.html"}, "ERROR no exercise folder\n"},
        {{kMaxTable, "-o", "page.html", "--page", "nowhere.html"},
         "ERROR cannot read the page nowhere.html: No such file or directory (build it with make web, or give it with --page)\n"},
        {{kMaxTable, "-o", "index.html", "--page", "index.html"}, "ERROR the page index.html would overwrite the input index.html\n"},
        {{kMaxTable, "-o", "app.js", "--page", "index.html"}, "ERROR the page app.js would overwrite the input app.js\n"},
        {{kMaxTable, "-o", kMaxTable + "cases.toml", "--page", "index.html"},
         "ERROR the page " + kMaxTable + "cases.toml would overwrite the input " + kMaxTable + "cases.toml\n"},
        {{kMaxTable, "-o", "page.html", "--bogus"}, "ERROR unknown option --bogus\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const RunResult r = package(dir, row.args);
        EXPECT_EQ(r.status, 255);
        // Only the first line is compared, up to and including its line end, so more text may
        // follow it.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), row.message);
        // No row may leave a page behind, even those that name page.html as their output.
        EXPECT_FALSE(fileExists(dir.file("page.html")));
    }
    // The refusals must come before anything is opened for writing, so the inputs named as outputs
    // still have their text.
    EXPECT_EQ(readFile(dir.file("index.html")).substr(0, 6), "<html>");
    EXPECT_EQ(readFile(dir.file("app.js")), "var app = 1;");

    // A reference that is missing, or that does not assemble.
    testsupport::writeFile(dir.file("cases.toml"),
                           "[exercise]\nreference = \"ref.asm\"\n[[case]]\nname = \"a\"\n[case.expect]\nfrom_reference = [\"registers\"]\n");
    // The reference is looked up relative to the exercise folder, here ".", which gives the
    // "./ref.asm" of the message.
    RunResult r = package(dir, {".", "-o", "page.html", "--page", "index.html"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "ERROR cannot read the reference ./ref.asm: No such file or directory\n");
    // The same folder is used again, now with the reference in place, so the command gets past
    // reading it and fails at assembling it.
    testsupport::writeFile(dir.file("ref.asm"), " mvo 1,r0\n end\n");
    r = package(dir, {".", "-o", "page.html", "--page", "index.html"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(contains(r.err, "the reference ref.asm does not assemble")) << r.err;
    EXPECT_FALSE(fileExists(dir.file("page.html")));
}

}  // namespace

// Every diagnostic with a fixture source beside the exact text it prints:
// tests/fixtures/diagnostics/NAME.asm gives NAME.err when assembled as
// "NAME.asm".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "zorvi/diagnostics.h"

namespace {

namespace fs = std::filesystem;
using zorvi::assembler::diagnose;
using zorvi::assembler::formatDiagnostics;

// Compares the printed diagnostics of source files on disk with stored texts. The fixture
// directory itself is the list of cases: a new `.asm` file there becomes a test without a change
// here, and the same names drive the check of the language guide. The names are sorted because a
// directory iterator gives no fixed order. The example programs are held to a stricter rule, an
// empty output.
std::vector<std::string> fixtureNames() {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(testsupport::fixturePath("diagnostics")))
        if (e.path().extension() == ".asm") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, PrintsExactlyItsExpectedText) {
    const std::string name = GetParam();
    const std::string source = testsupport::readFile(testsupport::fixturePath("diagnostics/" + name + ".asm"));
    const std::string expectedPath = testsupport::fixturePath("diagnostics/" + name + ".err");
    // A fixture without its `.err` file fails here instead of being compared with nothing.
    ASSERT_TRUE(testsupport::fileExists(expectedPath));
    const std::string expected = testsupport::readFile(expectedPath);
    EXPECT_EQ(formatDiagnostics(diagnose(source), name + ".asm", source, false), expected);
}

// The file stem becomes the test's name, so a fixture may be named with ASCII letters, digits and
// underscores only, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Diagnostics, Fixture, ::testing::ValuesIn(fixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The examples are the programs a student starts from: they give no word.
TEST(DiagnosticsFixtures, ExamplesAreClean) {
    for (const fs::directory_entry& e : fs::directory_iterator(ZORVI_EXAMPLES_DIR)) {
        if (e.path().extension() != ".asm") continue;
        const std::string source = testsupport::readFile(e.path().string());
        // Warnings count as well: one would make the text non-empty.
        EXPECT_EQ(formatDiagnostics(diagnose(source), e.path().filename().string(), source, false), "")
            << e.path();
    }
}

// docs/language.md shows every diagnostic with its example: each message of
// each fixture stands there word for word.
TEST(DiagnosticsFixtures, LanguageGuideShowsEveryMessage) {
    const std::string guide = testsupport::readFile(ZORVI_DOCS_DIR "/language.md");
    for (const std::string& name : fixtureNames()) {
        const std::string printed = testsupport::readFile(testsupport::fixturePath("diagnostics/" + name + ".err"));
        std::size_t start = 0;
        while (start < printed.size()) {
            std::size_t end = printed.find('\n', start);
            // A last line without a line feed ends at the end of the text; start then passes the
            // size and the loop stops.
            if (end == std::string::npos) end = printed.size();
            const std::string line = printed.substr(start, end - start);
            start = end + 1;
            for (const char* severity : {": error: ", ": warning: "}) {
                const std::size_t at = line.find(severity);
                // The 5 is the length of `.asm:`. Requiring the file name at the start leaves out
                // echoed source lines that happen to contain a severity word.
                if (at == std::string::npos || line.compare(0, name.size() + 5, name + ".asm:") != 0) continue;
                // Skips the colon and blank but keeps the severity, so the guide must show `error:
                // ` or `warning: ` before the message.
                const std::string message = line.substr(at + 2);
                EXPECT_NE(guide.find(message), std::string::npos) << name << ": " << message;
            }
        }
    }
}

}  // namespace

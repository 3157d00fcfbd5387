// zorviCorrector package web: one page to post on a course site, the built
// web page with the students' copy of an exercise inside. The host side:
// it reads the exercise folder and the page's files and writes the page;
// the copy and the page itself are made by the pure code of web/src.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "exercise.h"
#include "package.h"
#include "page_pack.h"
#include "zorvi/exit_status.h"

namespace zorvi::corrector {

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "Usage: zorviCorrector package web EXERCISE_DIR -o page.html [--page INDEX_HTML] [--statement FILE]\n";
// Where `make web` leaves the page, from the repository's top folder.
constexpr char kDefaultPage[] = "build/web/index.html";

int fail(const std::string& message) {
    std::fprintf(stderr, "ERROR %s\n", message.c_str());
    return exit_status::kFailure;
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

}  // namespace

int packageWeb(int argc, char** args) {
    std::string folder, output, page = kDefaultPage, statementFile;
    if (const std::string usage = parsePackageArguments(
            argc, args, {{"-o", &output}, {"--page", &page}, {"--statement", &statementFile}}, folder);
        !usage.empty())
        return fail(usage + "\n" + kUsage);
    if (output.empty()) return fail(std::string("-o names the page to write\n") + kUsage);

    const fs::path exerciseDir = folder;
    const fs::path casesPath = exerciseDir / "cases.toml";
    std::string cases, error;
    if (!readPackageInput(casesPath, cases, error)) return fail("cannot read " + casesPath.string() + ": " + error);
    const ReadCasesResult read = readCases(cases, casesPath.string());
    if (!read.ok) return fail(formatCasesError(casesPath.string(), read.error).substr(6));

    std::vector<fs::path> inputs = {casesPath, page};
    std::optional<std::string> reference;
    if (!read.exercise.reference.empty()) {
        const fs::path path = exerciseDir / read.exercise.reference;
        std::string text;
        if (!readPackageInput(path, text, error)) return fail("cannot read the reference " + path.string() + ": " + error);
        reference = std::move(text);
        inputs.push_back(path);
    }
    // The statement: --statement, else statement.md of the exercise
    // folder, else the "## Statement" section of its README.md (the rest of
    // a README is the teacher's), else none.
    std::string statement;
    bool fromReadme = false;
    if (statementFile.empty()) {
        if (fs::exists(exerciseDir / "statement.md")) {
            statementFile = (exerciseDir / "statement.md").string();
        } else if (fs::exists(exerciseDir / "README.md")) {
            statementFile = (exerciseDir / "README.md").string();
            fromReadme = true;
        }
    }
    if (!statementFile.empty()) {
        if (!readPackageInput(statementFile, statement, error)) return fail("cannot read the statement " + statementFile + ": " + error);
        if (fromReadme) statement = zorvi::web::statementSection(statement);
        inputs.push_back(statementFile);
    }

    const zorvi::web::PackedExercise packed = zorvi::web::studentsBundle(
        cases, casesPath.string(), reference, endsWith(read.exercise.reference, ".bin"), statement);
    if (!packed.ok) return fail(packed.error);

    std::string html;
    if (!readPackageInput(page, html, error))
        return fail("cannot read the page " + page + ": " + error + " (build it with make web, or give it with --page)");
    const fs::path pageDir = fs::path(page).parent_path();
    const zorvi::web::PackedPage packedPage = zorvi::web::packPage(html, packed.bundle,
        [&](const std::string& name, std::string& why) -> std::optional<std::string> {
            std::string bytes;
            const fs::path path = pageDir / name;
            if (!readPackageInput(path, bytes, why)) return std::nullopt;
            inputs.push_back(path);
            return bytes;
        });
    if (!packedPage.ok) return fail("the page " + page + ": " + packedPage.error);

    for (const fs::path& input : inputs)
        if (samePackageFile(output, input)) return fail("the page " + output + " would overwrite the input " + input.string());
    std::FILE* out = std::fopen(output.c_str(), "wb");
    const bool written = out && std::fwrite(packedPage.html.data(), 1, packedPage.html.size(), out) == packedPage.html.size();
    if (!out || std::fclose(out) != 0 || !written) return fail("cannot write " + output);
    const std::size_t visible = zorvi::web::openExercise(packed.bundle).exercise.cases.size();
    std::printf("%s: the page with \"%s\", %zu visible case%s\n", output.c_str(), read.exercise.name.c_str(), visible,
                visible == 1 ? "" : "s");
    return exit_status::kOk;
}

}  // namespace zorvi::corrector

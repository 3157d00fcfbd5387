/*
 * Turns the text of an exercise, be it a cases file, a JSON bundle or a link, into a students'
 * copy that can be graded, and packs such copies for the page. Opening and packing take the same
 * path: the cases are read, prepared, reduced to the students' copy, and that copy is read again
 * to see that something is left. Grading works on the exercise that opening returned, so opening
 * must have succeeded first. Results for the page leave as JSON text, with the same keys on
 * success and on failure. Nothing is kept between calls.
 */
#include "exercise.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

#include "grading.h"
#include "link_codec.h"
#include "report.h"
#include "students_copy.h"

namespace zorvi::web {

namespace {

using nlohmann::ordered_json;
namespace cr = zorvi::corrector;

// The name the page's program has in the grader's texts.
constexpr char kProgramName[] = "program.asm";
// Text that is pasted or comes in a link has no file name, so errors in it are placed under this
// one.
constexpr char kCasesName[] = "cases.toml";

// Writes compact JSON and leaves non-ASCII characters as they are. Bytes that are not UTF-8 become
// the replacement character, where the library's default would throw.
std::string dump(const ordered_json& j) { return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace); }

// The ok flag is left at its default; openExercise sets it as its last step.
OpenedExercise failed(std::string message) {
    OpenedExercise o;
    o.error = std::move(message);
    return o;
}

// "cases.toml:12:3: message", the grader's place without its "ERROR ".
std::string casesError(const cr::CasesError& e, std::string_view casesName = kCasesName) {
    std::string text = cr::formatCasesError(casesName, e);
    const std::string prefix = "ERROR ";
    if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    return text;
}

// Skips blanks and byte order marks in any order, calling itself after each mark because blanks
// may follow it. The result is a view into the same text, so that text must outlive it.
std::string_view trimmedFront(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (text.substr(i, 3) == "\xEF\xBB\xBF") return trimmedFront(text.substr(i + 3));
    return text.substr(i);
}

// A string member of a bundle, or an error when it is there and not a string.
bool member(const ordered_json& bundle, const char* key, std::string& out, std::string& error) {
    const auto it = bundle.find(key);
    // A missing or null member is no error and leaves the output untouched, so a caller that needs
    // the member has to look for it itself.
    if (it == bundle.end() || it->is_null()) return true;
    if (!it->is_string()) {
        error = std::string("the exercise's \"") + key + "\" is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

// The checks run from cheap to costly: size, form, encoding, then the grader's own reading. Each
// failure returns at once with its message.
OpenedExercise openExercise(std::string_view text) {
    if (text.size() > kMaxFragment)
        return failed("the exercise is " + std::to_string(text.size()) + " bytes long, more than " + std::to_string(kMaxFragment));
    std::string_view body = trimmedFront(text);
    // Declared out here because body becomes a view into it and is used after the block ends.
    std::string decoded;
    // A link's payload is one word; a cases file (which may begin with a
    // "#" comment) never is.
    const bool oneWord = body.find_first_of(" \t\r\n") == std::string_view::npos;
    if (oneWord && (body.substr(0, 1) == "#" || body.substr(0, 9) == "exercise=")) {
        const Link link = decodeLink(body, kMaxFragment);
        if (!link.ok) return failed("the link does not hold an exercise: " + link.error);
        if (!link.exercise) return failed("the link does not hold an exercise (no exercise=)");
        decoded = *link.exercise;
        body = trimmedFront(decoded);
    }
    if (!isUtf8(body)) return failed("the exercise is not UTF-8 text");
    OpenedExercise o;
    std::string cases(body);
    // A TOML file cannot begin with '{', so the first character is enough to tell a bundle from a
    // cases file.
    if (!body.empty() && body.front() == '{') {
        // The last argument turns exceptions off: broken JSON comes back as a discarded value.
        const ordered_json bundle = ordered_json::parse(body.begin(), body.end(), nullptr, false);
        if (bundle.is_discarded() || !bundle.is_object()) return failed("the exercise is not a JSON object of name, statement and cases");
        std::string error;
        // Until here cases held the whole JSON text, which must not be read as a cases file when
        // the bundle has none.
        cases.clear();
        if (!member(bundle, "name", o.name, error) || !member(bundle, "statement", o.statement, error) ||
            !member(bundle, "cases", cases, error))
            return failed(error);
        // Needed because member accepts a missing key. A null one goes on as an empty text to
        // readCases.
        if (bundle.find("cases") == bundle.end()) return failed("the exercise has no \"cases\" (the text of its cases file)");
    }
    cr::ReadCasesResult read = cr::readCases(cases, kCasesName);
    if (!read.ok) return failed(casesError(read.error));
    // No reference is at hand here, so this must be settled before prepareExercise, which is given
    // none.
    if (read.exercise.needsReference())
        return failed("the cases file takes expected values from its reference solution (from_reference or "
                      "[[generate]]); open the students' copy that zorviCorrector package web makes");
    if (const cr::CasesError e = cr::prepareExercise(read.exercise, std::nullopt, false, std::nullopt); !e.message.empty())
        return failed(casesError(e));
    // Only the students' copy is kept, whatever the text held.
    o.cases = cr::studentsCopy(read.exercise);
    // Grading uses the exercise read back from the copy, not the one first read, so what the copy
    // leaves out cannot reach the page.
    cr::ReadCasesResult copy = cr::readCases(o.cases, kCasesName);
    if (!copy.ok) return failed("the exercise has no case that students may see");
    if (const cr::CasesError e = cr::prepareExercise(copy.exercise, std::nullopt, false, std::nullopt); !e.message.empty())
        return failed(casesError(e));
    std::uint64_t steps = 0;
    for (const cr::Case& c : copy.exercise.cases) {
        // Comparing with what is left avoids a sum that could overflow; steps never exceeds the
        // limit, so the subtraction cannot wrap. If the limit were 100 with 60 used, a case of 40
        // would fit and one of 41 would be refused.
        if (c.maxSteps > kMaxCheckSteps - steps) {
            steps = kMaxCheckSteps + 1;
            break;
        }
        steps += c.maxSteps;
    }
    if (steps > kMaxCheckSteps)
        return failed("the exercise's cases may run more than " + std::to_string(kMaxCheckSteps) +
                      " steps in all (their max_steps added up), more than the page runs for a check");
    o.exercise = std::move(copy.exercise);
    // The bundle's own name goes first; the one in the cases file fills in when it is missing or
    // empty.
    if (o.name.empty()) o.name = o.exercise.name;
    o.ok = true;
    return o;
}

// Lists only name, description and points of each case, not the values it expects.
std::string openedJson(const OpenedExercise& opened) {
    ordered_json j;
    j["ok"] = opened.ok;
    j["error"] = opened.error;
    j["name"] = opened.ok ? opened.name : "";
    j["statement"] = opened.ok ? opened.statement : "";
    ordered_json cases = ordered_json::array();
    if (opened.ok)
        for (const cr::Case& c : opened.exercise.cases)
            cases.push_back({{"name", c.name}, {"description", c.description}, {"points", c.points}});
    j["cases"] = cases;
    return dump(j);
}

std::string checkJson(const cr::Exercise& exercise, std::string_view source) {
    const cr::SubmissionResult s = cr::gradeSource(exercise, kProgramName, source);
    const std::string image = cr::imageName(kProgramName);
    ordered_json j;
    // This says that the check ran, not that the program is right: one that does not assemble
    // still gives true here, with assembled false.
    j["ok"] = true;
    j["error"] = "";
    j["assembled"] = s.graded;
    j["diagnostics"] = s.graded ? std::vector<std::string>{} : s.diagnostics;
    j["score"] = s.score;
    // Taken from the exercise and not from the result, so the total does not depend on how far the
    // grading got.
    j["max_score"] = exercise.maxPoints();
    ordered_json cases = ordered_json::array();
    for (const cr::CaseResult& c : s.cases) {
        ordered_json failures = ordered_json::array();
        for (const cr::Failure& f : c.failures)
            failures.push_back({{"what", f.what}, {"expected", f.expected}, {"actual", f.came}});
        std::string text;
        // The line end goes before every line but the first, so the text has none at its end.
        for (const std::string& line : cr::caseLines(s, c, image)) text += (text.empty() ? "" : "\n") + line;
        cases.push_back({{"name", c.name},
                         {"number", c.number},
                         {"description", c.description},
                         {"passed", c.passed},
                         {"points", c.points},
                         {"max_points", c.maxPoints},
                         {"failures", failures},
                         {"feedback", c.feedback},
                         {"text", text}});
    }
    j["cases"] = cases;
    j["coverage"] = cr::coverageLines(s.coverage);
    return dump(j);
}

std::string bundleJson(std::string_view name, std::string_view statement, std::string_view cases) {
    ordered_json j;
    j["name"] = std::string(name);
    j["statement"] = std::string(statement);
    j["cases"] = std::string(cases);
    const std::string text = dump(j);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The bundle is put inside a script element, which a closing tag in a statement would end.
        // In JSON a '<' can only stand inside a string, so the escape is valid there and parses
        // back to the same character.
        if (c == '<') out += "\\u003c";
        else out += c;
    }
    return out;
}

// Unlike openExercise this accepts a reference. The exercise is prepared with it before the copy
// is made, because the page refuses cases that still need one.
PackedExercise studentsBundle(std::string_view casesText, std::string_view casesName,
                              std::optional<std::string_view> reference, bool referenceIsImage, std::string_view statement) {
    PackedExercise p;
    auto place = [&](const cr::CasesError& e) { return casesError(e, casesName); };
    cr::ReadCasesResult read = cr::readCases(casesText, casesName);
    if (!read.ok) {
        p.error = place(read.error);
        return p;
    }
    if (const cr::CasesError e = cr::prepareExercise(read.exercise, reference, referenceIsImage, std::nullopt); !e.message.empty()) {
        p.error = place(e);
        return p;
    }
    const std::string copy = cr::studentsCopy(read.exercise);
    // Read back only as a check; the bundle carries the text of the copy.
    if (!cr::readCases(copy, casesName).ok) {
        p.error = "the exercise has no case that students may see";
        return p;
    }
    p.bundle = bundleJson(read.exercise.name, statement, copy);
    p.ok = true;
    return p;
}

std::string statementSection(std::string_view readme) {
    std::size_t at = 0;
    std::size_t begin = std::string_view::npos;
    std::size_t end = readme.size();
    while (at < readme.size()) {
        std::size_t next = readme.find('\n', at);
        if (next == std::string_view::npos) next = readme.size();
        std::string_view line = readme.substr(at, next - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Headings of the first two levels end the section, while "### Input" has a third '#'
        // where the blank should be and stays in it.
        const bool heading = line.rfind("# ", 0) == 0 || line.rfind("## ", 0) == 0;
        if (begin == std::string_view::npos) {
            // The line must match exactly. When it is the last one and has no line end, begin
            // lands one past the size.
            if (line == "## Statement") begin = next + 1;
        } else if (heading) {
            end = at;
            break;
        }
        at = next + 1;
    }
    // Covers both no heading and nothing after it, and must come before the cut, since substr
    // throws when it starts past the end.
    if (begin == std::string_view::npos || begin >= readme.size()) return "";
    std::string_view body = readme.substr(begin, end - begin);
    while (!body.empty() && (body.front() == '\n' || body.front() == '\r')) body.remove_prefix(1);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' ')) body.remove_suffix(1);
    // Gives exactly one line end after the text, or nothing at all when only blank lines were
    // there.
    return std::string(body) + (body.empty() ? "" : "\n");
}

// Gives the keys of checkJson or of openedJson, with empty values, so the page can read a failure
// the same way as an answer.
std::string errorJson(std::string_view error, bool forCheck) {
    ordered_json j;
    j["ok"] = false;
    j["error"] = std::string(error);
    if (forCheck) {
        j["assembled"] = false;
        j["diagnostics"] = ordered_json::array();
        j["score"] = 0;
        j["max_score"] = 0;
        j["cases"] = ordered_json::array();
        j["coverage"] = ordered_json::array();
    } else {
        j["name"] = "";
        j["statement"] = "";
        j["cases"] = ordered_json::array();
    }
    return dump(j);
}

}  // namespace zorvi::web

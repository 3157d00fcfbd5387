// PrairieLearn's results.json for an external grader.
#include <nlohmann/json.hpp>

#include "platform_text.h"
#include "platforms.h"

namespace zorvi::corrector::platforms {

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

std::string prairielearnResults(const Exercise& exercise, const SubmissionResult& result) {
    const double max = result.maxScore > 0 ? result.maxScore : exercise.maxPoints();
    nlohmann::json tests = nlohmann::json::array();
    for (const CaseResult& c : result.cases) {
        const bool shown = shownToStudents(c.visibility);
        nlohmann::json test = {{"name", shownName(c)},
                               {"points", roundedPoints(c.points)},
                               {"max_points", roundedPoints(c.maxPoints)}};
        // PrairieLearn shows every test it is given: a case students may
        // not see yet keeps only its number and points.
        test["description"] = shown ? displayText(c.description) : "";
        test["message"] = shown ? joined(failureLines(result, c)) : (c.passed ? "passed" : "failed");
        test["output"] = shown && !c.passed ? joined(caseTextLines(result, c, false)) : "";
        tests.push_back(test);
    }
    const double fraction = max > 0 ? result.score / max : (result.graded && result.passedAll() ? 1 : 0);
    nlohmann::json root = {
        // A submission that did not assemble is not graded, so the student is
        // charged no attempt for it.
        {"gradable", result.graded},
        {"score", roundedPoints(std::min(1.0, std::max(0.0, fraction)))},
        {"message", result.graded || result.diagnostics.empty() ? "" : displayText(result.diagnostics.front())},
        {"output", joined(submissionTextLines(result))},
        {"tests", tests}};
    return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace zorvi::corrector::platforms

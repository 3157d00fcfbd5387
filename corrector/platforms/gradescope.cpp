// Gradescope's results.json.
#include <nlohmann/json.hpp>

#include "platform_text.h"
#include "platforms.h"

namespace zorvi::corrector::platforms {

// Unlike the GitHub result, every case goes out with its text, hidden ones included; the
// visibility sent beside it tells Gradescope whom to show it to.
std::string gradescopeResults(const Exercise& exercise, const SubmissionResult& result, double executionSeconds) {
    (void)exercise;
    // Made an array explicitly, so that a result without cases is written as [] and not as null.
    nlohmann::json tests = nlohmann::json::array();
    for (const CaseResult& c : result.cases)
        tests.push_back({{"name", displayText(c.name)},
                         {"number", c.number},
                         {"score", roundedPoints(c.points)},
                         {"max_score", roundedPoints(c.maxPoints)},
                         {"status", c.passed ? "passed" : "failed"},
                         {"output", caseMarkdown(result, c)},
                         {"output_format", "md"},
                         // Gradescope's own words for when a student sees a test.
                         {"visibility", visibilityName(c.visibility)}});
    // The total is stated here, and Gradescope takes it over the sum of the tests' scores.
    nlohmann::json root = {{"score", roundedPoints(result.score)},
                           {"execution_time", roundedPoints(executionSeconds)},
                           {"output", submissionMarkdown(result)},
                           {"output_format", "md"},
                           {"visibility", "visible"},
                           // The autograder's own standard output is the teacher's.
                           {"stdout_visibility", "hidden"},
                           {"tests", tests}};
    // The key is left out entirely when there is no entry. The nested braces make an array holding
    // one object.
    if (result.leaderboard)
        root["leaderboard"] = nlohmann::json::array({{{"name", displayText(result.leaderboard->name)},
                                                      {"value", result.leaderboard->value},
                                                      {"order", result.leaderboard->order}}});
    // Invalid UTF-8 is replaced, since the strict default would throw and leave no results at all.
    return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace zorvi::corrector::platforms

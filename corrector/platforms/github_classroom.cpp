// The runner output that GitHub Classroom's autograding reporter reads.
#include <nlohmann/json.hpp>

#include "platform_text.h"
#include "platforms.h"

namespace zorvi::corrector::platforms {

std::string githubClassroomResult(const Exercise& exercise, const SubmissionResult& result) {
    // A result without a maximum of its own falls back on the exercise's total, so the reported
    // maximum does not drop to 0 with it.
    const double max = result.maxScore > 0 ? result.maxScore : exercise.maxPoints();
    nlohmann::json tests = nlohmann::json::array();
    for (const CaseResult& c : result.cases) {
        // The workflow's log is the student's: a case they may not see yet
        // keeps only its number, its points and whether it passed.
        std::string message;
        if (shownToStudents(c.visibility))
            for (const std::string& line : caseTextLines(result, c)) message += line + "\n";
        tests.push_back({{"name", shownName(c)},
                         {"status", !result.graded ? "error" : c.passed ? "pass" : "fail"},
                         {"message", message},
                         {"score", roundedPoints(c.points)},
                         {"max_score", roundedPoints(c.maxPoints)}});
    }
    // Not being graded is tested first, so such a submission shows as an error and not as a wrong
    // answer.
    const char* status = !result.graded ? "error" : result.passedAll() ? "pass" : "fail";
    nlohmann::json root = {{"version", 1}, {"status", status}, {"max_score", roundedPoints(max)}, {"tests", tests}};
    // The replacing handler matters: by default dump throws on bytes that are not valid UTF-8.
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Base64 has no line breaks, so the whole JSON fits the one NAME=value line. For "{}" there is no
// full group: the two bytes left give "e30=".
std::string githubOutputLine(const std::string& json) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "result=";
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes.
    for (; i + 2 < json.size(); i += 3) {
        // The casts stop a byte of 128 or more from being sign-extended over its neighbours.
        const unsigned v = static_cast<unsigned char>(json[i]) << 16 | static_cast<unsigned char>(json[i + 1]) << 8 |
                           static_cast<unsigned char>(json[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(v >> shift) & 63];
    }
    // One byte left gives two digits and "==", two bytes give three digits and "=".
    const std::size_t rest = json.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(json[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(json[i + 1]) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out + "\n";
}

}  // namespace zorvi::corrector::platforms

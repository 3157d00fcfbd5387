// Moodle's two programming question plugins: CodeRunner's combinator
// template grader and VPL's evaluation output.
#include <nlohmann/json.hpp>

#include "platform_text.h"
#include "platforms.h"
#include "report.h"

namespace zorvi::corrector::platforms {

namespace {

std::string html(const std::string& text) {
    std::string out;
    for (const char ch : displayText(text)) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

// Text of VPL's output that cannot end a block early or give a grade of its
// own, whatever a name or a source holds.
std::string vplText(const std::string& text) {
    std::string line = displayText(text);
    for (const char* marker : {"--|>", "<|--", ":=>>"})
        for (std::size_t at = line.find(marker); at != std::string::npos; at = line.find(marker, at + 1))
            line.insert(at + 1, " ");
    return line;
}

// The lines of `text` in a block, each shown as it is (VPL's '>').
std::string vplBlockLines(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out += ">" + vplText(text.substr(at, end - at)) + "\n";
        at = end + 1;
    }
    return out;
}

// One line: a name's line ends become spaces.
std::string vplOneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n') ch = ' ';
    return vplText(text);
}

}  // namespace

std::string coderunnerResult(const Exercise& exercise, const SubmissionResult& result) {
    const double max = result.maxScore > 0 ? result.maxScore : exercise.maxPoints();
    // CodeRunner shows the rows whose ishidden is 1 to the teacher only.
    nlohmann::json rows = nlohmann::json::array({{"iscorrect", "Case", "Description", "Result", "Mark", "ishidden"}});
    for (const CaseResult& c : result.cases)
        rows.push_back({c.passed ? 1 : 0, displayText(c.name), displayText(c.description),
                        joined(c.passed ? std::vector<std::string>{"passed"} : caseTextLines(result, c, false)),
                        pointsText(c.points) + " / " + pointsText(c.maxPoints),
                        shownToStudents(c.visibility) ? 0 : 1});
    const double fraction = max > 0 ? result.score / max : (result.graded && result.passedAll() ? 1 : 0);
    nlohmann::json root = {{"fraction", roundedPoints(std::min(1.0, std::max(0.0, fraction)))}, {"testresults", rows}};
    std::string prologue;
    const std::vector<std::string> notes = submissionTextLines(result);
    if (!notes.empty()) {
        prologue = "<pre>";
        for (const std::string& line : notes) prologue += html(line) + "\n";
        prologue += "</pre>";
        root["prologuehtml"] = prologue;
    }
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string vplResult(const Exercise& exercise, const SubmissionResult& result, double gradeMax) {
    const double max = result.maxScore > 0 ? result.maxScore : exercise.maxPoints();
    std::string out;
    const std::vector<std::string> notes = submissionTextLines(result);
    if (!notes.empty()) {
        out += "<|--\n";
        for (const std::string& line : notes) out += vplBlockLines(line);
        out += "--|>\n";
    }
    for (const CaseResult& c : result.cases) {
        // VPL shows students every comment: a case they may not see yet
        // keeps only its number and points.
        const bool shown = shownToStudents(c.visibility);
        out += "Comment :=>>" + vplOneLine(shown ? c.name : "hidden case " + c.number) + ": " +
               (c.passed ? "passed" : "failed") + " (" + pointsText(c.points) + " of " + pointsText(c.maxPoints) + ")\n";
        if (c.passed || !shown) continue;
        out += "<|--\n";
        for (const std::string& line : caseTextLines(result, c)) out += vplBlockLines(line);
        out += "--|>\n";
    }
    const double fraction = max > 0 ? result.score / max : 0;
    out += "Grade :=>> " + pointsText(std::min(1.0, std::max(0.0, fraction)) * gradeMax) + "\n";
    return out;
}

}  // namespace zorvi::corrector::platforms

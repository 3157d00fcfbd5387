#include "report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zorvi::corrector {

std::string pointsText(double points) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", std::round(points * 100) / 100);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string validUtf8(const std::string& text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned minimum = 0;
        unsigned code = 0;
        if (c < 0x80) length = 1, code = c;
        else if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F, minimum = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F, minimum = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07, minimum = 0x10000;
        bool ok = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; ok && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        ok = ok && code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (ok) {
            out.append(text, i, length);
            i += length;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

namespace {

std::string failureLine(const Failure& f) { return f.what + ": expected " + f.expected + ", came " + f.came; }

std::string countedPoints(double points) { return pointsText(points) + (points == 1 ? " point" : " points"); }

std::string ofPoints(double earned, double max) { return pointsText(earned) + " of " + countedPoints(max); }

// The lines that say why a case failed.
std::vector<std::string> caseDetails(const SubmissionResult& s, const CaseResult& c) {
    std::vector<std::string> lines;
    if (!s.graded) {
        lines.push_back("not run: " + (s.diagnostics.empty() ? std::string("not graded") : s.diagnostics.front()));
        return lines;
    }
    for (const Failure& f : c.failures) lines.push_back(failureLine(f));
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::size_t passedCount(const std::vector<SubmissionResult>& results) {
    return static_cast<std::size_t>(
        std::count_if(results.begin(), results.end(), [](const SubmissionResult& r) { return r.passedAll(); }));
}

// XML 1.0 text: the five special characters escaped, control characters
// (which XML cannot hold at all) shown as '?', and valid UTF-8 throughout.
std::string xml(const std::string& text) {
    std::string out;
    for (const char ch : validUtf8(text)) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t': case '\n': out += ch; break;
            default: out += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ? '?' : ch;
        }
    }
    return out;
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

}  // namespace

std::string consoleReport(const Exercise& exercise, const std::vector<SubmissionResult>& results) {
    const double max = exercise.maxPoints();
    std::string out = "Exercise \"" + exercise.name + "\": " + std::to_string(exercise.cases.size()) +
                      (exercise.cases.size() == 1 ? " case, " : " cases, ") + countedPoints(max) + "\n";
    for (const SubmissionResult& s : results) {
        out += "\n== " + s.name + ": " + ofPoints(s.score, max) + (s.graded ? "" : ", not graded") + "\n";
        if (!s.graded) {
            for (const std::string& line : s.diagnostics) out += "         " + line + "\n";
            continue;
        }
        for (std::size_t i = 0; i < exercise.cases.size(); ++i) {
            const Case& c = exercise.cases[i];
            const CaseResult& r = s.cases[i];
            out += std::string(r.passed ? "   pass  " : "   FAIL  ") + c.name + " (" + ofPoints(r.points, c.points) + ")\n";
            for (const Failure& f : r.failures) out += "         " + failureLine(f) + "\n";
        }
    }
    std::size_t width = 0;
    for (const SubmissionResult& s : results) width = std::max(width, pointsText(s.score).size());
    out += "\nPoints (" + std::to_string(passedCount(results)) + " of " + std::to_string(results.size()) +
           (results.size() == 1 ? " submission" : " submissions") + " passed every case)\n";
    for (const SubmissionResult& s : results) {
        const std::string score = pointsText(s.score);
        out += "  " + std::string(width - score.size(), ' ') + score + " of " + pointsText(max) + "  " + s.name + "\n";
    }
    return out;
}

std::string junitReport(const Exercise& exercise, const std::vector<SubmissionResult>& results) {
    std::size_t tests = 0;
    std::size_t failures = 0;
    for (const SubmissionResult& s : results)
        for (const CaseResult& c : s.cases) ++tests, failures += c.passed ? 0 : 1;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<testsuites name=\"" + xml(exercise.name) + "\" tests=\"" + std::to_string(tests) + "\" failures=\"" +
           std::to_string(failures) + "\">\n";
    for (const SubmissionResult& s : results) {
        std::size_t failed = 0;
        for (const CaseResult& c : s.cases) failed += c.passed ? 0 : 1;
        out += "  <testsuite name=\"" + xml(s.name) + "\" tests=\"" + std::to_string(s.cases.size()) +
               "\" failures=\"" + std::to_string(failed) + "\">\n";
        out += "    <properties>\n      <property name=\"score\" value=\"" + pointsText(s.score) +
               "\"/>\n      <property name=\"max_score\" value=\"" + pointsText(exercise.maxPoints()) +
               "\"/>\n    </properties>\n";
        for (std::size_t i = 0; i < exercise.cases.size(); ++i) {
            const CaseResult& c = s.cases[i];
            out += "    <testcase classname=\"" + xml(s.name) + "\" name=\"" + xml(exercise.cases[i].name) + "\"";
            if (c.passed) {
                out += "/>\n";
                continue;
            }
            const std::vector<std::string> details = caseDetails(s, c);
            out += ">\n      <failure message=\"" + xml(details.empty() ? std::string("failed") : details.front()) +
                   "\">" + xml(joinLines(s.graded ? details : s.diagnostics)) + "</failure>\n    </testcase>\n";
        }
        out += "  </testsuite>\n";
    }
    out += "</testsuites>\n";
    return out;
}

std::string csvReport(const Exercise& exercise, const std::vector<SubmissionResult>& results) {
    std::string out = "submission,score,max_score";
    for (const Case& c : exercise.cases) out += "," + csvField(c.name);
    out += ",note\n";
    for (const SubmissionResult& s : results) {
        out += csvField(s.name) + "," + pointsText(s.score) + "," + pointsText(exercise.maxPoints());
        for (const CaseResult& c : s.cases) out += "," + pointsText(c.points);
        out += "," + csvField(s.graded || s.diagnostics.empty() ? std::string() : s.diagnostics.front()) + "\n";
    }
    return out;
}

}  // namespace zorvi::corrector

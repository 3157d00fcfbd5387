/*
 * Writes the results of grading as console text, JUnit XML and CSV, reading the exercise and its
 * results without changing them. The console and JUnit reports share caseLines and coverageLines,
 * which build plain unescaped lines, so that both explain a failure in the same words. Escaping is
 * left to the writers: the console report passes through terminalSafe once as a whole, while XML
 * and CSV escape each text as it is placed. Cases and their results are matched by position, so a
 * submission's results must be in the order of the exercise's cases.
 */
#include "report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace zorvi::corrector {

// Rounds to hundredths and drops the zeros that say nothing: 2.50 becomes "2.5" and 3.00 becomes
// "3". Two decimals are printed each time, so the stripping stops at the point and 10.00 keeps its
// own zero as "10". A tiny negative such as -0.001 rounds to "-0", which is shown as "0".
std::string pointsText(double points) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", std::round(points * 100) / 100);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// Copies well-formed sequences as they are and puts U+FFFD for each byte that starts none. The
// result can go into XML or CSV without making the whole report invalid.
std::string validUtf8(const std::string& text) {
    // Most texts are ASCII throughout, and then they are already valid.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return text;
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        // The smallest code point that needs this many bytes. It rejects overlong forms: E0 80 80
        // decodes to 0, below 0x800. A stray continuation byte or an impossible lead byte keeps
        // length 0 and fails the check below.
        unsigned minimum = 0;
        unsigned code = 0;
        if (c < 0x80) length = 1, code = c;
        else if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F, minimum = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F, minimum = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07, minimum = 0x10000;
        bool ok = length > 0 && i + length <= text.size();
        // Each continuation byte adds six bits. E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC, the euro sign.
        for (std::size_t k = 1; ok && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Surrogates and values above 0x10FFFF have the right bit pattern but are not characters
        // that UTF-8 may hold.
        ok = ok && code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (ok) {
            out.append(text, i, length);
            i += length;
        } else {
            out += kReplacement;
            // Moves on by one byte only, so that a good character right after a broken sequence is
            // not lost: E2 82 41 gives two replacements and then "A".
            ++i;
        }
    }
    return out;
}

namespace {

std::string failureLine(const Failure& f) { return f.what + ": expected " + f.expected + ", came " + f.came; }

std::string countedPoints(double points) { return pointsText(points) + (points == 1 ? " point" : " points"); }

std::string ofPoints(double earned, double max) { return pointsText(earned) + " of " + countedPoints(max); }

// The lines that say why a case failed, without its start, feedback and
// reproduce command.
std::vector<std::string> caseDetails(const SubmissionResult& s, const CaseResult& c) {
    std::vector<std::string> lines;
    // The cases of an ungraded submission have no run to explain, so the first diagnostic is given
    // as the reason for each.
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
// (which XML cannot hold at all) shown as '?', U+FFFE and U+FFFF (which it
// cannot hold either) as U+FFFD, and valid UTF-8 throughout. In an
// attribute, tabs and newlines are written as references, so that a reader
// keeps them instead of turning them into spaces.
std::string xml(const std::string& text, bool attribute = false) {
    // Repairing comes first, because the loop below copies bytes of 0x80 and above unchecked and
    // relies on them forming whole characters.
    const std::string valid = validUtf8(text);
    std::string out;
    out.reserve(valid.size() + valid.size() / 16);
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const char ch = valid[i];
        const unsigned char u = static_cast<unsigned char>(ch);
        // The common path. 0xEF is held back because U+FFFE and U+FFFF begin with it; other
        // characters with that lead byte fall through to the default below and are copied.
        if (u >= 0x20 && u != 0x7F && u != 0xEF && ch != '&' && ch != '<' && ch != '>' && ch != '"' && ch != '\'') {
            out += ch;
            continue;
        }
        if (ch == '\xEF' && i + 2 < valid.size() && valid[i + 1] == '\xBF' && (valid[i + 2] == '\xBE' || valid[i + 2] == '\xBF')) {
            out += "\xEF\xBF\xBD";
            // Skips the other two bytes of the character; the loop's own step skips the first.
            i += 2;
            continue;
        }
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t': out += attribute ? "&#9;" : "\t"; break;
            case '\n': out += attribute ? "&#10;" : "\n"; break;
            // A carriage return also lands here and becomes '?'.
            default: out += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ? '?' : ch;
        }
    }
    return out;
}

// A CSV cell: valid UTF-8, quoted when it must be, and with a leading '
// when a spreadsheet would take it for a formula.
std::string csvField(const std::string& raw) {
    std::string text = validUtf8(raw);
    // The mark goes in before the quoting, so that it ends up inside the quotes: =1,2 becomes
    // "'=1,2". The rule looks at the first character only, so a negative number given as text gets
    // the mark too.
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) text.insert(0, "'");
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    // Inside a quoted cell a quote is written twice: a"b becomes "a""b".
    for (const char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

std::string listOf(const std::vector<std::uint8_t>& bytes) { return valuesText(bytes, bytes.size(), "values"); }

}  // namespace

// Writes control characters as visible text, such as \x1b for the escape character, and leaves
// line ends and tabs so that a report keeps its layout.
std::string terminalSafe(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The control characters U+0080 to U+009F take two bytes in UTF-8, 0xC2 and then the code
        // itself. Both bytes are replaced by one \xNN that shows the second, which is why the
        // index moves on once more below.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || c1) {
            const unsigned char shown = c1 ? static_cast<unsigned char>(text[++i]) : c;
            out += "\\x";
            out += kHex[shown >> 4];
            out += kHex[shown & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The image name that the reproduce commands use. "sum.asm" gives "sum.bin", and a name that ends
// in ".bin" is kept. A dot before the last slash belongs to a folder, so "runs.v2/sum" gives
// "runs.v2/sum.bin".
std::string imageName(const std::string& submission) {
    if (submission.size() >= 4 && submission.compare(submission.size() - 4, 4, ".bin") == 0) return submission;
    const std::size_t dot = submission.rfind('.');
    const std::size_t slash = submission.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? submission.substr(0, dot) : submission) + ".bin";
}

// Lists only what the case sets, and gives an empty text when it sets nothing, which caseLines
// takes as no line at all. Items are parted by commas and groups by semicolons: "started from:
// registers R0 = 5, SP = 200; ports 1 = 7".
std::string startText(const Presets& start) {
    std::vector<std::string> parts;
    std::vector<std::string> registers;
    // What counts is whether a value is present, not whether it is zero: a register set to 0 is
    // listed as "R0 = 0".
    for (int r = 0; r < 4; ++r)
        if (start.registers[r]) registers.push_back("R" + std::to_string(r) + " = " + std::to_string(*start.registers[r]));
    if (start.sp) registers.push_back("SP = " + std::to_string(*start.sp));
    auto join = [](const std::vector<std::string>& items) {
        std::string text;
        for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
        return text;
    };
    if (!registers.empty()) parts.push_back("registers " + join(registers));
    std::vector<std::string> flags;
    static const char* const kFlagNames[3] = {"S", "Z", "C"};
    for (int f = 0; f < 3; ++f)
        if (start.flags[f]) flags.push_back(std::string(kFlagNames[f]) + " = " + std::to_string(*start.flags[f]));
    if (!flags.empty()) parts.push_back("flags " + join(flags));
    std::vector<std::string> ports, inputs, memory;
    for (int p = 0; p < kPortCount; ++p) {
        if (start.ports[p]) ports.push_back(std::to_string(p) + " = " + std::to_string(*start.ports[p]));
        if (!start.inputs[p].empty()) inputs.push_back(std::to_string(p) + " = " + listOf(start.inputs[p]));
    }
    for (const MemoryBlock& block : start.memory)
        memory.push_back(std::to_string(block.address) + " = " + valuesText(block.bytes, block.bytes.size(), "bytes"));
    if (!ports.empty()) parts.push_back("ports " + join(ports));
    if (!memory.empty()) parts.push_back("memory " + join(memory));
    if (!inputs.empty()) parts.push_back("inputs " + join(inputs));
    if (parts.empty()) return "";
    std::string text = "started from: ";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
    return text;
}

// Puts the description before the failures and the help after them, leaving out parts that are
// empty. A passed case or an ungraded submission gets only what caseDetails gives, with no start
// and no command. The lines are raw text, so the caller must escape them.
std::vector<std::string> caseLines(const SubmissionResult& s, const CaseResult& c, const std::string& image) {
    if (!s.graded || c.passed) return caseDetails(s, c);
    std::vector<std::string> lines;
    if (!c.description.empty()) lines.push_back(c.description);
    for (const Failure& f : c.failures) lines.push_back(failureLine(f));
    if (const std::string start = startText(c.start); !start.empty()) lines.push_back(start);
    if (c.seed) lines.push_back("random start: seed " + std::to_string(*c.seed));
    if (!c.feedback.empty()) lines.push_back("feedback: " + c.feedback);
    if (!c.reproduce.empty()) lines.push_back("reproduce: " + reproduceCommand(c, image));
    return lines;
}

// Gives nothing when coverage was not measured. Otherwise the first line is the summary and the
// rest are the spans that never ran; both report writers rely on that order.
std::vector<std::string> coverageLines(const Coverage& coverage) {
    if (!coverage.measured) return {};
    std::vector<std::string> lines = {"coverage: " + std::to_string(coverage.instructionsRun) + " of " +
                                      std::to_string(coverage.instructions) +
                                      (coverage.instructions == 1 ? " instruction ran" : " instructions ran")};
    for (const LineSpan& span : coverage.neverRan) lines.push_back(lineSpanText(span));
    return lines;
}

std::string consoleReport(const Exercise& exercise, const std::vector<SubmissionResult>& results) {
    const double max = exercise.maxPoints();
    std::string out = "Exercise \"" + exercise.name + "\": " + std::to_string(exercise.cases.size()) +
                      (exercise.cases.size() == 1 ? " case, " : " cases, ") + countedPoints(max) + "\n";
    for (const SubmissionResult& s : results) {
        out += "\n== " + s.name + ": " + ofPoints(s.score, max) + (s.graded ? "" : ", not graded") + "\n";
        // Without a graded run there is only the reason to show, so the cases and the coverage are
        // skipped.
        if (!s.graded) {
            for (const std::string& line : s.diagnostics) out += "         " + line + "\n";
            continue;
        }
        const std::string image = imageName(s.name);
        for (std::size_t i = 0; i < exercise.cases.size(); ++i) {
            const Case& c = exercise.cases[i];
            // Needs one result for each case of the exercise, in the same order.
            const CaseResult& r = s.cases[i];
            const std::string shown = c.visibility == Visibility::kVisible ? "" : std::string(", ") + visibilityName(c.visibility);
            out += std::string(r.passed ? "   pass  " : "   FAIL  ") + c.name + " (" + ofPoints(r.points, c.points) + shown + ")\n";
            for (const std::string& line : caseLines(s, r, image)) out += "         " + line + "\n";
        }
        const std::vector<std::string> coverage = coverageLines(s.coverage);
        for (std::size_t i = 0; i < coverage.size(); ++i) {
            // Coverage is marked as a failure only when the exercise requires it; otherwise the
            // same lines are shown as information. Only the summary line carries the mark.
            const bool missed = s.coverage.required && !s.coverage.complete();
            out += (i == 0 ? std::string(missed ? "   FAIL  " : "         ") : std::string("           ")) + coverage[i] + "\n";
        }
    }
    // A first pass finds the widest score so that the table can align them to the right: beside
    // "7.5", "10" gets one space. It also keeps the subtraction below from going under zero.
    std::size_t width = 0;
    for (const SubmissionResult& s : results) width = std::max(width, pointsText(s.score).size());
    out += "\nPoints (" + std::to_string(passedCount(results)) + " of " + std::to_string(results.size()) +
           (results.size() == 1 ? " submission" : " submissions") + " passed every case)\n";
    for (const SubmissionResult& s : results) {
        const std::string score = pointsText(s.score);
        out += "  " + std::string(width - score.size(), ' ') + score + " of " + pointsText(max) + "  " + s.name + "\n";
    }
    // Done once on the finished text, so that names, messages and feedback are all covered,
    // whichever line they are on.
    return terminalSafe(out);
}

std::string junitReport(const Exercise& exercise, const std::vector<SubmissionResult>& results) {
    // The totals stand in the opening tag, so they are counted before any suite is written.
    // Required coverage counts as one more test per submission: two submissions with three cases
    // each, both measured, make 8.
    std::size_t tests = 0;
    std::size_t failures = 0;
    for (const SubmissionResult& s : results)
        for (const CaseResult& c : s.cases) ++tests, failures += c.passed ? 0 : 1;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const SubmissionResult& s : results)
        if (s.coverage.measured && s.coverage.required) ++tests, failures += s.coverage.complete() ? 0 : 1;
    out += "<testsuites name=\"" + xml(exercise.name, true) + "\" tests=\"" + std::to_string(tests) + "\" failures=\"" +
           std::to_string(failures) + "\">\n";
    for (const SubmissionResult& s : results) {
        // Follows the same counting rule as the totals above; a change to one must be made to the
        // other, or the suites no longer add up to the root.
        std::size_t failed = 0;
        for (const CaseResult& c : s.cases) failed += c.passed ? 0 : 1;
        const bool coverageCase = s.coverage.measured && s.coverage.required;
        const bool coverageMissed = coverageCase && !s.coverage.complete();
        failed += coverageMissed ? 1 : 0;
        out += "  <testsuite name=\"" + xml(s.name, true) + "\" tests=\"" + std::to_string(s.cases.size() + (coverageCase ? 1 : 0)) +
               "\" failures=\"" + std::to_string(failed) + "\">\n";
        out += "    <properties>\n      <property name=\"score\" value=\"" + pointsText(s.score) +
               "\"/>\n      <property name=\"max_score\" value=\"" + pointsText(exercise.maxPoints()) +
               "\"/>\n    </properties>\n";
        // Unlike the console report, this runs for ungraded submissions too, so they also need a
        // result for each case.
        for (std::size_t i = 0; i < exercise.cases.size(); ++i) {
            const CaseResult& c = s.cases[i];
            out += "    <testcase classname=\"" + xml(s.name, true) + "\" name=\"" + xml(exercise.cases[i].name, true) + "\"";
            if (c.passed) {
                out += "/>\n";
                continue;
            }
            const std::vector<std::string> details = caseDetails(s, c);
            // The message is the first reason alone, without the description that caseLines would
            // put first. The body has the full lines, or all the diagnostics when the submission
            // was not graded.
            out += ">\n      <failure message=\"" + xml(details.empty() ? std::string("failed") : details.front(), true) +
                   "\">" + xml(joinLines(s.graded ? caseLines(s, c, imageName(s.name)) : s.diagnostics)) +
                   "</failure>\n    </testcase>\n";
        }
        const std::vector<std::string> coverage = coverageLines(s.coverage);
        if (coverageCase) {
            out += "    <testcase classname=\"" + xml(s.name, true) + "\" name=\"coverage\"";
            // `front()` has a line to read here, because a missed coverage case implies that
            // coverage was measured.
            out += coverageMissed ? ">\n      <failure message=\"" + xml(coverage.front(), true) + "\">" + xml(joinLines(coverage)) +
                                        "</failure>\n    </testcase>\n"
                                  : "/>\n";
        }
        // Written whenever coverage was measured, required or not, so that optional coverage still
        // appears without counting as a test.
        if (!coverage.empty()) out += "    <system-out>" + xml(joinLines(coverage)) + "</system-out>\n";
        out += "  </testsuite>\n";
    }
    out += "</testsuites>\n";
    return out;
}

std::string csvReport(const Exercise& exercise, const std::vector<SubmissionResult>& results) {
    // Decided by the exercise and not by each submission, so that the header and all the rows have
    // the same columns.
    const bool coverage = exercise.coverage != CoverageMode::kOff;
    std::string out = "submission,score,max_score";
    for (const Case& c : exercise.cases) out += "," + csvField(c.name);
    out += coverage ? ",lines_never_run,note\n" : ",note\n";
    for (const SubmissionResult& s : results) {
        out += csvField(s.name) + "," + pointsText(s.score) + "," + pointsText(exercise.maxPoints());
        for (const CaseResult& c : s.cases) out += "," + pointsText(c.points);
        if (coverage) {
            std::string spans;
            // A span of one line is written as its number and a longer one as a range, parted by
            // spaces: "3 7-9". With no comma in it, the cell needs no quotes.
            for (const LineSpan& span : s.coverage.neverRan)
                spans += (spans.empty() ? "" : " ") + std::to_string(span.first) +
                         (span.last == span.first ? "" : "-" + std::to_string(span.last));
            out += "," + csvField(spans);
        }
        // The note is the first diagnostic of an ungraded submission. It stays empty for a graded
        // one, even if that has diagnostics.
        out += "," + csvField(s.graded || s.diagnostics.empty() ? std::string() : s.diagnostics.front()) + "\n";
    }
    return out;
}

}  // namespace zorvi::corrector

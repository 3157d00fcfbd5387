/*
 * Builds the text that the platform writers put in their reports, in two parallel forms: Markdown
 * and plain lines. Both draw on the same failures, start, commands and coverage, and pass graded
 * text through displayText on its way out. Only shownToStudents and shownName look at a case's
 * visibility; the functions that describe a case do not, so their callers must decide what a
 * student gets.
 */
#include "platform_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platforms.h"
#include "report.h"

namespace zorvi::corrector::platforms {

// Any visibility other than kVisible counts as hidden.
bool shownToStudents(Visibility visibility) { return visibility == Visibility::kVisible; }

std::string displayText(const std::string& text) { return terminalSafe(validUtf8(text)); }

// Rounds to six decimals, which removes the noise of binary sums: 0.1 + 0.2 becomes 0.3, and 1/3
// becomes 0.333333.
double roundedPoints(double points) { return std::round(points * 1e6) / 1e6; }

namespace {

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isImage(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0; }

// The image a student repeats a case on, beside the file they handed in.
std::string studentImage(const SubmissionResult& submission) { return imageName(baseName(submission.name)); }

// How the student makes that image from a source, quoted for the shell as
// zorvi's words are; "" for an image.
std::string assemblyCommand(const SubmissionResult& submission) {
    if (isImage(submission.name)) return "";
    CaseResult assembly;
    // An invented case carries just the -o arguments, so that reproduceCommand does the quoting.
    // Its result must begin with "zorvi", which is cut off and replaced by the assembler's name.
    assembly.reproduce = {"-o", studentImage(submission)};
    return "zorviEnsamblador" + reproduceCommand(assembly, baseName(submission.name)).substr(std::strlen("zorvi"));
}

}  // namespace

// Returns raw text such as "r0: expected 5, came 3"; the caller passes it through displayText. A
// case that did not run gives one line, with the first diagnostic when there is one.
std::vector<std::string> failureLines(const SubmissionResult& submission, const CaseResult& c) {
    std::vector<std::string> lines;
    if (!submission.graded || !c.ran) {
        lines.push_back("not run: " +
                        (submission.diagnostics.empty() ? std::string("not graded") : submission.diagnostics.front()));
        return lines;
    }
    for (const Failure& f : c.failures) lines.push_back(f.what + ": expected " + f.expected + ", came " + f.came);
    return lines;
}

// Without arguments to repeat the run there are no lines at all, not even the assembly.
std::vector<std::string> reproduceLines(const SubmissionResult& submission, const CaseResult& c) {
    if (c.reproduce.empty()) return {};
    std::vector<std::string> lines;
    if (const std::string assembly = assemblyCommand(submission); !assembly.empty()) lines.push_back(displayText(assembly));
    lines.push_back(displayText(reproduceCommand(c, studentImage(submission))));
    return lines;
}

// The fence is one backtick longer than the longest run in the text, and at least three: a run of
// 3 gives a fence of 4, no backticks give 3.
std::string markdownCode(const std::vector<std::string>& lines) {
    std::size_t longest = 0;
    for (const std::string& line : lines) {
        std::size_t run = 0;
        for (const char ch : line) {
            run = ch == '`' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
    std::string text = fence + "\n";
    for (const std::string& line : lines) text += line + "\n";
    return text + fence + "\n";
}

// Stops early twice: a passed case is only its description, and one that did not run ends after
// the reason, before any start or command.
std::string caseMarkdown(const SubmissionResult& submission, const CaseResult& c) {
    std::string text;
    if (!c.description.empty()) text += displayText(c.description) + "\n\n";
    if (c.passed) return text;
    for (const std::string& line : failureLines(submission, c)) text += "- " + displayText(line) + "\n";
    if (!submission.graded || !c.ran) return text;
    if (!c.feedback.empty()) text += "\n" + displayText(c.feedback) + "\n";
    if (const std::string start = startText(c.start); !start.empty()) {
        text += "\n" + displayText(start);
        if (c.seed) text += " (random start, seed " + std::to_string(*c.seed) + ")";
        text += "\n";
    }
    const std::vector<std::string> again = reproduceLines(submission, c);
    if (!again.empty()) text += "\nTo repeat the run:\n\n" + markdownCode(again);
    return text;
}

// The description is dropped only when it is exactly the first line from caseLines, so another
// first line is never lost.
std::vector<std::string> caseTextLines(const SubmissionResult& submission, const CaseResult& c, bool withDescription) {
    std::vector<std::string> lines;
    std::vector<std::string> source = caseLines(submission, c, studentImage(submission));
    if (!withDescription && !source.empty() && !c.description.empty() && source.front() == c.description)
        source.erase(source.begin());
    // The prefix must match what caseLines writes, or the assembly line is left out. For an image
    // no line is added.
    for (const std::string& line : source) {
        // The assembly goes before the run that needs its image.
        if (line.rfind("reproduce: ", 0) == 0)
            if (const std::string assembly = assemblyCommand(submission); !assembly.empty())
                lines.push_back(displayText("assemble: " + assembly));
        lines.push_back(displayText(line));
    }
    return lines;
}

// Empty when the submission was graded and there is no coverage to tell, which lets a caller leave
// out its block.
std::vector<std::string> submissionTextLines(const SubmissionResult& submission) {
    std::vector<std::string> lines;
    if (!submission.graded) {
        lines.push_back("Not graded:");
        for (const std::string& line : submission.diagnostics) lines.push_back(displayText(line));
    }
    for (const std::string& line : coverageLines(submission.coverage)) lines.push_back(displayText(line));
    return lines;
}

std::string submissionMarkdown(const SubmissionResult& submission) {
    std::string text;
    if (!submission.graded) {
        std::vector<std::string> lines;
        for (const std::string& line : submission.diagnostics) lines.push_back(displayText(line));
        text += "**Not graded:**\n\n" + markdownCode(lines);
    }
    const std::vector<std::string> coverage = coverageLines(submission.coverage);
    if (!coverage.empty()) {
        // The blank line is needed only when the diagnostics stand before this section.
        text += (text.empty() ? "" : "\n") + std::string("**Coverage:**\n\n");
        for (const std::string& line : coverage) text += "- " + displayText(line) + "\n";
    }
    return text;
}

// The number alone stands in for a hidden case, so its name does not give away what it tests.
std::string shownName(const CaseResult& c) {
    return shownToStudents(c.visibility) ? displayText(c.name) : "hidden case " + c.number;
}

}  // namespace zorvi::corrector::platforms

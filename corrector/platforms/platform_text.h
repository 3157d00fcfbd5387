// What the platform writers say about a case and a submission, shared by
// them: the lines of a failed case, Markdown for the platforms that render
// it, and the rule for what a student may see.
#pragma once

#include <string>
#include <vector>

#include "grading.h"

namespace zorvi::corrector::platforms {

// The lines that say why a case failed: every failed expectation, or why
// the case was not run. Empty for a case that passed.
std::vector<std::string> failureLines(const SubmissionResult& submission, const CaseResult& c);

// The commands that repeat a case's run: the assembly of a source
// submission, then zorvi with the case's start, as a shell would take them.
std::vector<std::string> reproduceLines(const SubmissionResult& submission, const CaseResult& c);

// A case in Markdown: its description, and when it failed the failed
// expectations, its feedback, its start and the commands that repeat it.
std::string caseMarkdown(const SubmissionResult& submission, const CaseResult& c);
// The same as plain lines (the console report's lines of the case), for
// the platforms that show text.
// Without the description for a platform that shows it in a field of its own.
std::vector<std::string> caseTextLines(const SubmissionResult& submission, const CaseResult& c, bool withDescription = true);

// The submission as a whole in Markdown: why it was not graded (its
// diagnostics in a code block), and the source lines no case ran.
std::string submissionMarkdown(const SubmissionResult& submission);
// The same as plain lines.
std::vector<std::string> submissionTextLines(const SubmissionResult& submission);

// A fenced Markdown code block that no line of `lines` can close.
std::string markdownCode(const std::vector<std::string>& lines);

// The name a case is shown with on a platform that cannot hide it: its own
// while students may see it, else "hidden case NUMBER".
std::string shownName(const CaseResult& c);

// A number as JSON and the reports write it: an integer when it is one.
double roundedPoints(double points);

}  // namespace zorvi::corrector::platforms

// The reports of a grading, each a text built from the results: the console
// report, JUnit XML and CSV with one row per submission. The platforms'
// reports (Gradescope's results.json among them) are in platforms/.
#pragma once

#include <string>
#include <vector>

#include "cases.h"
#include "grading.h"

namespace zorvi::corrector {

// Points as a teacher writes them: 2, 2.5, 0.25 (at most two decimals).
std::string pointsText(double points);

// The lines that show one case of a submission, as the console report
// indents them under the case and a page shows them beside it: for a case
// that failed, its description, what it started from (and the random seed),
// every expectation it missed with what came instead, its feedback and the
// command that repeats the run on `image` (the submission's image file);
// for a passed case nothing; for a submission that was not graded, why.
std::vector<std::string> caseLines(const SubmissionResult& submission, const CaseResult& result, const std::string& image);

// The image file zorvi runs to repeat a case of `submission`: the submission
// itself when it is an image, else the image zorviEnsamblador makes of it.
std::string imageName(const std::string& submission);

// "started from: registers R1 = 200, R2 = 4; memory 200 = [9, 77, 3, 50]; inputs 3 = [4]",
// or "" when the case starts from a fresh machine.
std::string startText(const Presets& start);

// The lines of a submission's coverage: "12 of 15 instructions ran", then
// one line per span of source lines that no case ran. Empty when it was
// not measured.
std::vector<std::string> coverageLines(const Coverage& coverage);

// `text` made safe for a terminal: control characters (but newline and
// tab) and C1 controls shown as \xNN, so a source cannot move the cursor,
// set the window title or clear the screen.
std::string terminalSafe(const std::string& text);

// Per submission: its points, every case with pass or FAIL, and for each
// failing expectation what was expected and what came; at the end the
// points of every submission.
std::string consoleReport(const Exercise& exercise, const std::vector<SubmissionResult>& results);

// One <testsuite> per submission, one <testcase> per case.
std::string junitReport(const Exercise& exercise, const std::vector<SubmissionResult>& results);

// A header row, then per submission: its name, score, the exercise's
// points, the points of each case, and a note (why it was not graded).
std::string csvReport(const Exercise& exercise, const std::vector<SubmissionResult>& results);

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUtf8(const std::string& text);

}  // namespace zorvi::corrector

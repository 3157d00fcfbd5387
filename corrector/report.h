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

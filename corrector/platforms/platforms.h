// The reports that grading platforms read, one writer per platform over the
// grader's one result model. Each writer is text in, text out: the host
// (platforms/host.cpp) finds the submission, measures the time and writes
// the file or standard output the platform expects.
//
// Hidden cases: a platform with its own visibility (Gradescope, CodeRunner)
// gets every case with that visibility and hides it itself; a platform
// without one (PrairieLearn, GitHub Classroom, VPL) shows students all it is
// given, so a case they may not see yet is given there without its name,
// description, feedback and details: only its number, its points and
// whether it passed.
#pragma once

#include <string>

#include "cases.h"
#include "grading.h"

namespace zorvi::corrector::platforms {

// True when students may see the case now (visible) rather than never or
// only later (hidden, after_due_date, after_published).
bool shownToStudents(Visibility visibility);

// Gradescope's results.json: score, execution_time, output and
// output_format ("md"), visibility, stdout_visibility, tests[] (name,
// number, score, max_score, status, output, output_format, visibility)
// and, when the exercise ranks submissions, leaderboard[].
std::string gradescopeResults(const Exercise& exercise, const SubmissionResult& result, double executionSeconds);

// PrairieLearn's results.json: gradable, score (0 to 1), message, output,
// tests[] (name, description, points, max_points, message, output).
std::string prairielearnResults(const Exercise& exercise, const SubmissionResult& result);

// The JSON that GitHub Classroom's autograding reporter reads from a
// runner: version 1, status ("pass", "fail" or "error"), max_score and
// tests[] (name, status, message, score, max_score), not yet encoded.
std::string githubClassroomResult(const Exercise& exercise, const SubmissionResult& result);
// "result=" and the JSON in base64, one line, as a step's output.
std::string githubOutputLine(const std::string& json);

// The JSON object that a CodeRunner combinator template grader prints:
// fraction (0 to 1), testresults (a first row of column names, then a row
// per case, with iscorrect and ishidden columns) and, when the submission
// was not graded, prologuehtml with the reason.
std::string coderunnerResult(const Exercise& exercise, const SubmissionResult& result);

// What a VPL evaluation prints: a Comment :=>> line per case, the details
// of a failed case in a <|-- ... --|> block, and last Grade :=>> N, the
// score scaled to `gradeMax`.
std::string vplResult(const Exercise& exercise, const SubmissionResult& result, double gradeMax);

// `text` as a report shows it to a person: valid UTF-8 (U+FFFD for bytes
// that are not), and every control character other than a line end or a tab
// (escape sequences that would drive a terminal or a page) written out as
// \xNN.
std::string displayText(const std::string& text);

}  // namespace zorvi::corrector::platforms

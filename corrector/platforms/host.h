// zorviCorrector's side of the platforms: the options that ask for a
// platform's report, where a platform puts the submission, and writing the
// report where the platform reads it. The host part of the program: it
// reads directories and the environment and writes files.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cases.h"
#include "grading.h"

namespace zorvi::corrector::platforms {

struct PlatformOptions {
    bool gradescope = false;         // ROOT/submission in, ROOT/results/results.json out
    std::string gradescopeRoot = "/autograder";
    bool prairielearn = false;       // DIR/student in, DIR/results/results.json out
    std::string prairielearnRoot = "/grade";
    bool github = false;             // result=<base64> to $GITHUB_OUTPUT or standard output
    bool coderunner = false;         // one JSON object on standard output
    bool vpl = false;                // VPL's comments and grade on standard output
    std::string resultsDir;          // one Gradescope results file per submission

    // Filled in by completeArguments for --gradescope and --prairielearn:
    // why the submission folder holds no one submission ("" when it does).
    std::vector<std::string> submissionProblem;
    std::string submissionName;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The option at argv[i] when it is a platform's: 1 taken (i moved past its
// value), 0 not a platform option, -1 a usage error in `error`.
int parseOption(int argc, char** argv, int& i, PlatformOptions& options, std::string& error);

// The cases file and the submissions, completed for a platform that says
// where they are: with --gradescope the cases file defaults to
// ROOT/source/cases.toml and the submission is the one .asm or .bin in
// ROOT/submission (with --prairielearn: DIR/tests/cases.toml and
// DIR/student). False with a usage error in `error`.
bool completeArguments(PlatformOptions& options, std::vector<std::string>& positional, std::string& error);

// Every file the platform reports would write, for the check that no two
// reports share a file and no report overwrites an input.
std::vector<std::string> reportPaths(const PlatformOptions& options, const std::vector<std::string>& submissions);

// Whether standard output belongs to the platform (CodeRunner and VPL read
// it), so that the console report stays off it.
bool ownsStandardOutput(const PlatformOptions& options);

// Writes every platform report asked for; false when one could not be
// written, with the reasons printed on standard error.
bool writeReports(const PlatformOptions& options, const Exercise& exercise, const std::vector<SubmissionResult>& results);

// The file --results-dir writes for a submission: DIR/NAME.json with NAME
// its file name.
std::string resultsFileFor(const std::string& dir, const std::string& submission);

}  // namespace zorvi::corrector::platforms

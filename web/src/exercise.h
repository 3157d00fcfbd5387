// Exercises in the page: an exercise opened from a bundle, a cases file or
// a link payload, kept as its students' copy (visible cases only), and a
// program checked on it with the grader's own texts. Pure: text in, JSON
// out. Built into the page's module and natively (tests, fuzz target).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cases.h"

namespace zorvi::web {

struct OpenedExercise {
    bool ok = false;
    std::string error;      // when not ok
    std::string name;       // the bundle's name, else the cases file's
    std::string statement;  // Markdown; empty for a plain cases file
    std::string cases;      // the students' copy, as cases TOML
    corrector::Exercise exercise;  // read from `cases`, ready to grade
};

// The most steps the cases of an exercise opened in the page may run in
// all (their max_steps added up): a check runs in the page's own thread,
// and this bounds it to about a second however hostile the exercise.
inline constexpr std::uint64_t kMaxCheckSteps = 50000000;

// `text` is one of: a bundle, JSON {"name", "statement", "cases"} (cases:
// the cases TOML); a plain cases TOML; or a link fragment "#exercise=..."
// (or "exercise=...") whose payload is base64url of either. The exercise
// is reduced to its students' copy: its hidden cases, generated cases and
// reference are dropped, so nothing hidden is kept. An exercise whose
// visible cases take their values from the reference cannot be opened
// (its copy is made by zorviCorrector package web, which has the reference),
// nor one whose cases may run more than kMaxCheckSteps steps in all.
OpenedExercise openExercise(std::string_view text);

// {"ok", "error", "name", "statement", "cases": [{"name", "description", "points"}]}
std::string openedJson(const OpenedExercise& opened);

// The program `source` graded on the exercise's cases, as zorviCorrector
// grades it: {"ok", "error", "assembled", "diagnostics", "score",
// "max_score", "cases": [...], "coverage"} (web/README.md, Module API).
std::string checkJson(const corrector::Exercise& exercise, std::string_view source);

// The bundle of an exercise: JSON {"name", "statement", "cases"}, with
// every '<' written as \u003c so that it may stand inside an HTML <script>.
std::string bundleJson(std::string_view name, std::string_view statement, std::string_view cases);

struct PackedExercise {
    bool ok = false;
    std::string error;   // "cases.toml:3:1: ...", or why the reference did not serve
    std::string bundle;  // bundleJson of the students' copy
};

// The bundle a page carries for students: the teacher's cases file (read
// as `casesName`) made ready with its reference (source, or image when
// `referenceIsImage`; none when the file needs none), reduced to its
// students' copy, with the statement beside it. The exercise's name is the
// cases file's.
PackedExercise studentsBundle(std::string_view casesText, std::string_view casesName,
                              std::optional<std::string_view> reference, bool referenceIsImage, std::string_view statement);

// The "## Statement" section of an exercise's README (its text up to the
// next heading of that level or above, without the heading itself), so
// that the rest of it, which is the teacher's (the files, the solution, how
// to grade), stays out of a page; "" when it has none.
std::string statementSection(std::string_view readme);

// `answer` when `opened` failed: {"ok": false, "error": ..., the rest empty}.
std::string errorJson(std::string_view error, bool forCheck);

}  // namespace zorvi::web

// The students' copy of an exercise, for a page that lets students check
// their program before they hand it in.
#pragma once

#include <string>

#include "cases.h"

namespace zorvi::corrector {

// A cases file (TOML text) holding only the visible [[case]] tables of a
// prepared exercise (see prepareExercise), each expectation that came from
// the reference written as its literal values, no generated case and no
// reference. Reading it back with readCases gives the same cases, points
// and expectations, so it grades a program as the visible cases do.
std::string studentsCopy(const Exercise& exercise);

}  // namespace zorvi::corrector

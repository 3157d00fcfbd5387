// zorviCorrector package KIND ...: builds what a platform installs to grade
// an exercise. Each kind is a function of its own beside this dispatch.
#pragma once

#include <filesystem>
#include <string>

namespace zorvi::corrector {

// `args` are the words after "package"; returns the exit status.
int runPackage(int argc, char** args);

// package gradescope EXERCISE_DIR -o autograder.zip [--corrector FILE]
int packageGradescope(int argc, char** args);

// package web EXERCISE_DIR -o page.html [--page INDEX_HTML] [--statement FILE]
int packageWeb(int argc, char** args);

// A package's input file, read whole (at most 64 MiB, a regular file only);
// false with the reason in `error`.
bool readPackageInput(const std::filesystem::path& path, std::string& out, std::string& error);
// True when both exist and are one file.
bool samePackageFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace zorvi::corrector

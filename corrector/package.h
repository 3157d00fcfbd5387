// zorviCorrector package KIND ...: builds what a platform installs to grade
// an exercise. Each kind is a function of its own beside this dispatch.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace zorvi::corrector {

// `args` are the words after "package"; returns the exit status.
int runPackage(int argc, char** args);

// package gradescope EXERCISE_DIR -o autograder.zip [--corrector FILE]
int packageGradescope(int argc, char** args);

// package web EXERCISE_DIR -o page.html [--page INDEX_HTML] [--statement FILE]
int packageWeb(int argc, char** args);

// The words of a package kind: one exercise folder and options that each
// take a value (`options`: each name and where its value goes). Empty when
// they are good, else the usage error.
struct PackageOption {
    const char* name;
    std::string* value;
};
std::string parsePackageArguments(int argc, char** args, std::initializer_list<PackageOption> options, std::string& folder);

// A package's input file, read whole (at most 64 MiB, a regular file only);
// false with the reason in `error`.
bool readPackageInput(const std::filesystem::path& path, std::string& out, std::string& error);
// True when both exist and are one file.
bool samePackageFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace zorvi::corrector

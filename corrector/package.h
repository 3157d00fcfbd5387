// zorviCorrector package KIND ...: builds what a platform installs to grade
// an exercise. Each kind is a function of its own beside this dispatch.
#pragma once

namespace zorvi::corrector {

// `args` are the words after "package"; returns the exit status.
int runPackage(int argc, char** args);

// package gradescope EXERCISE_DIR -o autograder.zip [--corrector FILE]
int packageGradescope(int argc, char** args);

}  // namespace zorvi::corrector

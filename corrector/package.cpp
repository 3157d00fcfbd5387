#include "package.h"

#include <cstdio>
#include <cstring>

#include "zorvi/exit_status.h"

namespace zorvi::corrector {

namespace {

constexpr char kPackageUsage[] =
    "Usage: zorviCorrector package gradescope EXERCISE_DIR -o autograder.zip [--corrector FILE]\n";

}  // namespace

int runPackage(int argc, char** args) {
    if (argc < 1) {
        std::fprintf(stderr, "ERROR package needs a kind: gradescope\n%s", kPackageUsage);
        return exit_status::kFailure;
    }
    if (std::strcmp(args[0], "gradescope") == 0) return packageGradescope(argc - 1, args + 1);
    if (std::strcmp(args[0], "-h") == 0 || std::strcmp(args[0], "--help") == 0) {
        std::fputs(kPackageUsage, stdout);
        return exit_status::kOk;
    }
    std::fprintf(stderr, "ERROR no package kind %s: gradescope\n%s", args[0], kPackageUsage);
    return exit_status::kFailure;
}

}  // namespace zorvi::corrector

/*
 * Sends the words after "package" to the function for the kind they name and holds the argument
 * parser for such a function. runPackage drops the kind before passing the rest on, so the parser
 * meets only a folder and options.
 */
#include "package.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "zorvi/exit_status.h"

namespace zorvi::corrector {

namespace {

constexpr char kPackageUsage[] =
    "Usage: zorviCorrector package gradescope EXERCISE_DIR -o autograder.zip [--corrector FILE]\n"
    "       zorviCorrector package web EXERCISE_DIR -o page.html [--page INDEX_HTML] [--statement FILE]\n";

}  // namespace

// Values go straight through the pointers in `options`, so a string the caller filled beforehand
// keeps its default when its option is absent. `folder` must arrive empty, since that is how the
// first plain word is told from a second.
std::string parsePackageArguments(int argc, char** args, std::initializer_list<PackageOption> options, std::string& folder) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = args[i];
        const PackageOption* option = nullptr;
        for (const PackageOption& o : options)
            if (arg == o.name) option = &o;
        if (option != nullptr) {
            // An option at the end or followed by an empty word has no value. A repeated option
            // overwrites: "-o a.zip -o b.zip" leaves b.zip.
            if (i + 1 >= argc || args[i + 1][0] == '\0') return arg + " needs a value";
            *option->value = args[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return "unknown option " + arg;
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return "one exercise folder, and " + arg + " is a second";
        }
    }
    if (folder.empty()) return "no exercise folder";
    return "";
}

int runPackage(int argc, char** args) {
    if (argc < 1) {
        std::fprintf(stderr, "ERROR package needs a kind: gradescope or web\n%s", kPackageUsage);
        return exit_status::kFailure;
    }
    if (std::strcmp(args[0], "gradescope") == 0) return packageGradescope(argc - 1, args + 1);
    if (std::strcmp(args[0], "web") == 0) return packageWeb(argc - 1, args + 1);
    if (std::strcmp(args[0], "-h") == 0 || std::strcmp(args[0], "--help") == 0) {
        std::fputs(kPackageUsage, stdout);
        return exit_status::kOk;
    }
    std::fprintf(stderr, "ERROR no package kind %s: gradescope or web\n%s", args[0], kPackageUsage);
    return exit_status::kFailure;
}

}  // namespace zorvi::corrector

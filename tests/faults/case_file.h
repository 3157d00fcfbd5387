// The fault table as data: files of cases (tests/faults/cases/*.cases), each
// case one run of one program with its set-up and everything expected of it.
//
// A case file is a list of directives. A directive starts at the beginning
// of a line with its keyword and goes on over the following lines that
// begin with a space; a line whose first character that is not a space is
// "#" is a comment. A case starts with "case Name" and takes the directives
// up to the next case.
//
// Values are bytes, written as pieces side by side:
//   "text"           with \n, \t, \\, \" and \xHH (any byte, two hex digits)
//   bytes(208 5 0)   bytes by their decimal values
//   256 * piece      a piece repeated
//   ( pieces )       several pieces taken as one, to repeat them together
// so that `"176," 255 * "0,"` is the text 176,0,0,... with 255 zeros and
// `bytes(176) 255 * bytes(0)` a 256-byte image.
//
// The run:
//   run PROGRAM [value, value...]   zorvi, zorviEnsamblador or tralvo, its arguments
//   as nobody                       as root, run as the user nobody (uid and gid 65534)
//   stdout-to dev-full              standard output to /dev/full
//   stdout-to closed-pipe           standard output to a pipe nobody reads any more
//   closed stdin|stdout|stderr      start the program with that descriptor closed
//   file-size-limit N               limit on the size of every file it writes
// The set-up of its working directory, a fresh private one, in order:
//   file PATH = VALUE               a file with that content
//   dir PATH                        a directory, with every one above it
//   mode PATH 0555                  permissions (octal); "." is the working directory
//   link PATH -> TARGET             a symbolic link
// What is expected:
//   status N                        exit status (128 + N after signal N); required
//   stdout VALUE                    the whole standard output
//   stdout-begins VALUE             how it begins
//   stdout-ends VALUE               how it ends
//   stdout-size N                   its size in bytes
//   stdout-count N VALUE            how often VALUE appears in it
//   stdout-lacks VALUE              a text that must not appear in it
//   stdout-after MARKER N = V, V... the N bytes after each appearance of MARKER
//   stderr VALUE                    the whole standard error (default: empty)
//   after PATH = VALUE              a file the run creates or changes, and its content
// Without stdout, stdout-begins or stdout-ends, a captured standard output
// must be empty; every file not named by "after" must be as the set-up
// left it, and no other file may appear.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace faults {

struct SetupStep {
    enum class Kind { File, Dir, Mode, Link };
    Kind kind = Kind::File;
    std::string path;
    std::string content;  // a file's bytes, or a link's target
    unsigned mode = 0;
};

enum class StdoutTo { File, DevFull, ClosedPipe };

struct FieldsAfter {
    std::string marker;
    std::size_t width = 0;
    std::vector<std::string> values;
};

struct FaultCase {
    std::string name;
    std::string where;  // "file:line" of its "case" line
    std::string program;
    std::vector<std::string> args;
    bool asNobody = false;
    StdoutTo stdoutTo = StdoutTo::File;
    bool closedStdin = false;
    bool closedStdout = false;
    bool closedStderr = false;
    unsigned long fileSizeLimit = 0;
    std::vector<SetupStep> setup;

    int status = -1;
    std::optional<std::string> out;
    std::optional<std::string> outBegins;
    std::optional<std::string> outEnds;
    std::optional<std::size_t> outSize;
    std::vector<std::pair<std::size_t, std::string>> outCounts;
    std::vector<std::string> outLacks;
    std::vector<FieldsAfter> outFields;
    std::string err;
    std::map<std::string, std::string> after;

    // Standard output goes to a file the runner reads.
    bool capturesStdout() const { return stdoutTo == StdoutTo::File && !closedStdout; }
};

struct CaseFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The cases of one file's text; `fileName` only names it in errors.
std::vector<FaultCase> parseCases(const std::string& text, const std::string& fileName);

// The bytes of one value, as written after a keyword.
std::string parseValue(const std::string& text);

// The cases of every *.cases file in `dir`, the files in name order; case
// names must be unique across them.
std::vector<FaultCase> loadCases(const std::string& dir);

}  // namespace faults

// Words for the user about a command line and its files, on standard error,
// shared by the three programs: an option that the program does not know
// (with the nearest one it does), and a file that cannot be opened, with
// the system's reason.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace zorvi {

struct OptionSpec {
    const char* name;          // "-o", "--max-steps"
    bool takesValue;           // the word after it is its value, never an option
    bool joinedValue = false;  // "--max-steps=5" gives the value in the same word
};

// Every word from argv[first] on that begins with "-" and is neither one of
// `options` nor the value of one gets the line
//   PROGRAM: warning: unknown option `WORD` is ignored; did you mean `OPTION`?
// (the suggestion when an option is near enough), `severity` in place of
// "warning" and `suffix` after the line's text when given. Control bytes of
// WORD (a line feed, an escape) are shown escaped, as "\x0a". Returns how many.
int warnUnknownOptions(std::FILE* err, const char* program, int argc, const char* const* argv, int first,
                       const OptionSpec* options, std::size_t count, const char* severity = "warning",
                       const char* suffix = "");

// "PROGRAM: FILE: REASON" with the reason the system gives for `errnum`.
void reportOpenFailure(std::FILE* err, const char* program, const char* file, int errnum);

// For an input file that a program could not open or read: the same line,
// with the reason found by trying the file once more (it does not exist,
// may not be read, is a directory, or fails to read).
void reportUnreadable(std::FILE* err, const char* program, const char* file);

}  // namespace zorvi

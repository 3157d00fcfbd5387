// Starting a program the way the fault table needs it: standard output to a
// file, to /dev/full or to a pipe nobody reads; any of the three standard
// descriptors closed; optionally as an unprivileged user (so that
// permissions hold when the tests run as root); optionally with a limit on
// the size of the files it writes, which ends an endless program after a
// fixed prefix of output without any timing.
#pragma once

#include <string>
#include <vector>

namespace faults {

enum class Stdout { File, DevFull, ClosedPipe };

struct Launch {
    std::string program;
    std::vector<std::string> args;  // argv[1..]
    std::string cwd;
    Stdout stdoutTo = Stdout::File;
    bool unprivileged = false;       // as root: run as the user "nobody" (uid and gid 65534)
    bool closeStdin = false;         // start with descriptor 0 closed
    bool closeStdout = false;        // start with descriptor 1 closed (stdoutTo is then ignored)
    bool closeStderr = false;        // start with descriptor 2 closed
    unsigned long maxFileSize = 0;   // bytes; 0 = no limit
};

struct Outcome {
    int status = -1;            // exit status, or 128 + signal number
    std::string out;            // standard output when it went to a file
    std::string err;            // standard error, unless it was closed
    bool privilegesDropFailed = false;
};

Outcome launch(const Launch& l);

}  // namespace faults

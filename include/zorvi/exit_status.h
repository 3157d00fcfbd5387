// The exit statuses of every ZORVI program, in one place.
#pragma once

namespace zorvi::exit_status {

constexpr int kOk = 0;                // the run ended as it should (STOP, a good assembly, a whole listing)
constexpr int kAssemblyError = 1;     // zorviEnsamblador: a pass failed; table and image are still written
constexpr int kNotImplemented = 1;    // zorvi: the run met a code that is no instruction
constexpr int kUnknownCode = 1;       // tralvo: the walk met a code that is no instruction
constexpr int kStepLimit = 2;         // zorvi: the step limit was reached before the machine stopped
constexpr int kFailure = 255;         // usage, or a file or stream that cannot be opened, read or written

}  // namespace zorvi::exit_status

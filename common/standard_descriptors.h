// Descriptors 0, 1 and 2 at the start of a program. A program started with
// one of them closed would hand that number to the first file it opens, and
// its console text would then go into that file. Each closed one is opened
// on /dev/null: standard input for reading, standard error for writing, and
// standard output for reading only, so that every write to it fails and the
// program ends as it does for any standard output it cannot write (255 and
// "ERROR escribiendo salida estandar" on standard error).
#pragma once

namespace zorvi {

// Bit 1 << fd for each of descriptors 0, 1 and 2 that was closed.
constexpr unsigned kClosedStdin = 1u << 0;
constexpr unsigned kClosedStdout = 1u << 1;
constexpr unsigned kClosedStderr = 1u << 2;

// Opens every closed standard descriptor as above; returns those that were
// closed. Call it first thing in main, before any file is opened.
unsigned ensureStandardDescriptors();

}  // namespace zorvi

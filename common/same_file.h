// Whether two names lead to one file, for the programs' hosts: a program
// never writes over one of its own inputs.
#pragma once

namespace zorvi {

// True when both names can be looked up (links followed) and name the same
// file by device and inode: the same path, a hard link or a symbolic link.
bool sameFile(const char* a, const char* b);

}  // namespace zorvi

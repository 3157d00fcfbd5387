// Writing a whole buffer to a file descriptor, for the programs' hosts.
#pragma once

#include <cstddef>

namespace zorvi {

// Writes all `size` bytes with write(2), going on after short writes and
// interrupted calls. Returns false at the first failed write.
bool writeAll(int fd, const char* bytes, std::size_t size);

}  // namespace zorvi

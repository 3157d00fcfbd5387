/*
 * Hands the buffer to write(2) repeatedly, moving past the bytes each call took, until none are
 * left or a call fails.
 */
#include "write_all.h"

#include <unistd.h>

#include <cerrno>

namespace zorvi {

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace zorvi

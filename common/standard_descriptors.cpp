#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zorvi {

namespace {

// Puts `opened` at number `fd`; the two are one already when every number
// below `fd` is open, as open and pipe take the lowest free one.
void placeAt(int opened, int fd) {
    if (opened == fd) return;
    (void)::dup2(opened, fd);
    (void)::close(opened);
}

}  // namespace

unsigned ensureStandardDescriptors() {
    unsigned closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed |= 1u << fd;
        // Descriptor 1 read-only: writes to it fail with EBADF.
        const int opened = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
        if (opened >= 0) {
            placeAt(opened, fd);
            continue;
        }
        // No /dev/null (a bare chroot): the read end of a pipe whose write
        // end is closed reads as empty and cannot be written, which serves
        // all three.
        int ends[2];
        if (::pipe(ends) != 0) continue;
        placeAt(ends[0], fd);
        (void)::close(ends[1]);
    }
    return closed;
}

}  // namespace zorvi

/*
 * Entries are appended at the descriptor's own position but read back with pread at explicit
 * offsets, so reading never moves the place where the next chunk lands. Entry i sits at byte i *
 * sizeof(PortWrite), stored as the raw bytes of the struct. The descriptor is opened at the first
 * spill and stays with the log until its destructor closes it.
 */
#include "port_write_log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "write_all.h"

namespace zorvi::simulator {

namespace {

int makeTemporaryFile() {
    const char* dir = std::getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0') dir = "/tmp";
    const int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without unnamed files: a named one, removed at once.
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s/zorvi-writes-XXXXXX", dir);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof path) {
        const int named = ::mkostemp(path, O_CLOEXEC);
        if (named >= 0) {
            ::unlink(path);
            return named;
        }
    }
    // No usable temporary directory: a file in memory loses nothing either.
    return ::memfd_create("zorvi-writes", MFD_CLOEXEC);
}

}  // namespace

PortWriteLog::~PortWriteLog() {
    if (spillFd >= 0) ::close(spillFd);
}

bool spillPortWrites(PortWriteLog& log) {
    if (!log.failed && log.spillFd < 0) log.spillFd = makeTemporaryFile();
    if (log.failed || log.spillFd < 0 ||
        !writeAll(log.spillFd, reinterpret_cast<const char*>(log.chunk), log.inChunk * sizeof(PortWrite))) {
        // The mark is permanent because a write that fails midway may leave part of a chunk behind
        // the counted entries; another attempt would append after it and shift every later entry.
        log.failed = true;
        return false;
    }
    log.spilled += log.inChunk;
    log.inChunk = 0;
    return true;
}

bool readSpilledPortWrites(const PortWriteLog& log, std::uint64_t first, PortWrite* into, std::size_t count) {
    char* to = reinterpret_cast<char*>(into);
    std::size_t size = count * sizeof(PortWrite);
    // With 16-byte entries, for example, first = 256 starts at byte 4096.
    off_t at = static_cast<off_t>(first * sizeof(PortWrite));
    while (size > 0) {
        const ssize_t n = ::pread(log.spillFd, to, size, at);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ends before the requested entries, which is a failure like an error.
        if (n <= 0) return false;
        to += n;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace zorvi::simulator

#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zorvi {

namespace {

void deliver(Output& out, std::size_t count) {
    if (count == 0) return;
    if (!out.failed && out.drain != nullptr && !out.drain(out.context, out.data, count)) out.failed = true;
    std::memmove(out.data, out.data + count, out.len - count);
    out.len -= count;
}

}  // namespace

void flushOutput(Output& out) { deliver(out, out.len); }

void flushCompleteLines(Output& out) {
    std::size_t end = out.len;
    while (end > 0 && out.data[end - 1] != '\n') --end;
    deliver(out, end);
}

bool writeToDescriptor(void* context, const char* bytes, std::size_t size) {
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(context));
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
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

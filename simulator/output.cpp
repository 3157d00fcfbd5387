/*
 * Bytes leave from the front of the buffer: each flush chooses a count, and one shared step drains
 * that many and slides the rest down to the start. Positions and pointers into the buffer taken
 * before a flush are therefore stale after it.
 */
#include "output.h"

#include <cstring>

namespace zorvi::simulator {

namespace {

// The bytes are removed even when the drain fails or is absent, so a flush makes room regardless
// and the loop in putBytes can finish.
void deliver(Output& out, std::size_t count) {
    if (count == 0) return;
    if (!out.failed && out.drain != nullptr && !out.drain(out.context, out.data, count)) out.failed = true;
    std::memmove(out.data, out.data + count, out.len - count);
    out.len -= count;
}

}  // namespace

void flushOutput(Output& out) { deliver(out, out.len); }

void useBuffer(Output& out, char* buffer, std::size_t size) {
    // The lower bound keeps the promise of reserve, which may hand out kOwnCapacity bytes after
    // one flush.
    if (size < Output::kOwnCapacity || size < out.len) return;
    std::memmove(buffer, out.data, out.len);
    out.data = buffer;
    out.capacity = size;
}

void flushPrefix(Output& out, std::size_t count) { deliver(out, count < out.len ? count : out.len); }

std::size_t insertBeforeUnfinishedLine(Output& out, const char* bytes, std::size_t size) {
    if (out.capacity - out.len < size) {
        flushCompleteLines(out);
        // An unfinished line longer than the buffer: what is buffered of it
        // goes out too, and the bytes land in front of the rest.
        if (out.capacity - out.len < size) flushOutput(out);
        if (size > out.capacity) size = out.capacity;
    }
    const void* lastEnd = out.len == 0 ? nullptr : ::memrchr(out.data, '\n', out.len);
    // With "ab\ncd" buffered, at is 3; inserting "X\n" gives "ab\nX\ncd" and returns 5.
    const std::size_t at = lastEnd == nullptr ? 0 : static_cast<const char*>(lastEnd) - out.data + 1;
    std::memmove(out.data + at + size, out.data + at, out.len - at);
    std::memcpy(out.data + at, bytes, size);
    out.len += size;
    return at + size;
}

void flushCompleteLines(Output& out) {
    const void* lastEnd = out.len == 0 ? nullptr : ::memrchr(out.data, '\n', out.len);
    if (lastEnd != nullptr) deliver(out, static_cast<const char*>(lastEnd) - out.data + 1);
}

}  // namespace zorvi::simulator

// The simulator's single buffered output stream. Everything the simulator
// prints goes through one Output; its bytes leave only when the buffer is
// full, at the points where a line-buffered stream would show them, and at
// the end of the run. Nothing in it allocates.
#pragma once

#include <cstddef>
#include <cstring>

namespace zorvi::simulator {

// Receives the bytes that leave the buffer; returns false when they could
// not be delivered (the stream is then marked failed).
using OutputDrain = bool (*)(void* context, const char* bytes, std::size_t size);

struct Output {
    static constexpr std::size_t kOwnCapacity = 1 << 16;

    // Where the bytes wait: the Output's own buffer, or a larger one handed
    // over with useBuffer (fewer, larger writes are much faster into a file).
    char* data = own;
    std::size_t capacity = kOwnCapacity;
    std::size_t len = 0;
    OutputDrain drain = nullptr;  // nullptr: bytes are discarded
    void* context = nullptr;
    bool failed = false;          // a drain failed; later bytes are dropped
    char own[kOwnCapacity];

    Output() = default;
    // `data` may point into the Output itself.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
};

// Buffers in the `size` bytes at `buffer` from now on (the buffered bytes
// move along). The buffer must outlive the Output; a buffer smaller than
// kOwnCapacity, or than what is buffered, is not taken.
void useBuffer(Output& out, char* buffer, std::size_t size);

// Hands every buffered byte to the drain.
void flushOutput(Output& out);
// Hands the buffered bytes up to and including the last line end to the
// drain and keeps the unfinished line in the buffer.
void flushCompleteLines(Output& out);

inline void putBytes(Output& out, const char* bytes, std::size_t size) {
    while (size > 0) {
        if (out.len == out.capacity) flushOutput(out);
        std::size_t room = out.capacity - out.len;
        std::size_t n = size < room ? size : room;
        std::memcpy(out.data + out.len, bytes, n);
        out.len += n;
        bytes += n;
        size -= n;
    }
}

inline void putText(Output& out, const char* text) { putBytes(out, text, std::strlen(text)); }

// Room for `size` bytes (at most kOwnCapacity) at the end of the buffer,
// draining it first when they do not fit. The caller may store up to `size`
// bytes from the returned pointer and then sets out.len to the end of what
// it wrote; writing wider than the text it means is allowed within `size`.
inline char* reserve(Output& out, std::size_t size) {
    if (out.capacity - out.len < size) flushOutput(out);
    return out.data + out.len;
}

// Puts `size` bytes in front of the unfinished last line, that is right
// after the last buffered line end (or at the start of the buffer), where
// they would have fallen had every complete line been delivered already.
// Returns the count of buffered bytes up to and including the inserted ones.
std::size_t insertBeforeUnfinishedLine(Output& out, const char* bytes, std::size_t size);
// Hands the first `count` buffered bytes to the drain.
void flushPrefix(Output& out, std::size_t count);

inline void putChar(Output& out, char c) {
    if (out.len == out.capacity) flushOutput(out);
    out.data[out.len++] = c;
}

}  // namespace zorvi::simulator

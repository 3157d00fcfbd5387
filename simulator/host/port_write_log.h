// Every write to ports 0 to 9 during a run, in order, for the final state
// (--state). The run loops add to it without allocating: the entries wait
// in a fixed chunk, and a full chunk goes to a temporary file, so a run may
// write any number of times. Should no temporary file be had, the first
// entries are kept and the later ones dropped, so that what is kept is the
// run's beginning, in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_tables.h"

namespace zorvi::simulator {

struct PortWrite {
    std::uint64_t step;  // the instruction cycle that wrote, counted from 1
    std::uint8_t port;   // 0 to 9
    std::uint8_t value;
};

struct PortWriteLog {
    static constexpr std::size_t kChunk = 4096;
    PortWrite chunk[kChunk];
    std::size_t inChunk = 0;   // entries waiting in `chunk`
    std::uint64_t spilled = 0; // entries in the temporary file, before those of the chunk
    int spillFd = -1;          // the temporary file, once a chunk was full
    bool failed = false;       // the temporary file could not be made or written: later entries are dropped

    PortWriteLog() = default;
    PortWriteLog(const PortWriteLog&) = delete;
    PortWriteLog& operator=(const PortWriteLog&) = delete;
    ~PortWriteLog();
};

// Moves the full chunk to the temporary file, made on first use in $TMPDIR
// or /tmp without a name, or else in memory (memfd_create). Returns false,
// the chunk left as it is and the log marked failed, when neither can be
// made or written.
bool spillPortWrites(PortWriteLog& log);

ZORVI_INLINE void logPortWrite(PortWriteLog& log, std::uint64_t step, std::uint8_t port, std::uint8_t value) {
    if (log.inChunk == PortWriteLog::kChunk && !spillPortWrites(log)) return;
    log.chunk[log.inChunk++] = PortWrite{step, port, value};
}

inline std::uint64_t portWriteCount(const PortWriteLog& log) { return log.spilled + log.inChunk; }

// Calls visit(const PortWrite&) for every entry in order. Returns false
// (after the entries it could read) when the temporary file cannot be
// read back or entries are missing.
template <class Visit>
bool forEachPortWrite(const PortWriteLog& log, Visit visit);

// Reads `count` spilled entries from entry `first` on into `into`; false
// when they cannot be read.
bool readSpilledPortWrites(const PortWriteLog& log, std::uint64_t first, PortWrite* into, std::size_t count);

template <class Visit>
bool forEachPortWrite(const PortWriteLog& log, Visit visit) {
    PortWrite buffer[256];
    for (std::uint64_t at = 0; at < log.spilled;) {
        const std::uint64_t left = log.spilled - at;
        const std::size_t n = left < 256 ? static_cast<std::size_t>(left) : 256;
        if (!readSpilledPortWrites(log, at, buffer, n)) return false;
        for (std::size_t k = 0; k < n; ++k) visit(buffer[k]);
        at += n;
    }
    for (std::size_t k = 0; k < log.inChunk; ++k) visit(log.chunk[k]);
    return !log.failed;
}

}  // namespace zorvi::simulator

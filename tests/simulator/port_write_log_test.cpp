// The log of port writes behind --state: in order across the temporary
// file, and when the file fails, the first writes kept, never the last.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "port_write_log.h"
#include "run_program.h"

namespace {

using zorvi::simulator::forEachPortWrite;
using zorvi::simulator::logPortWrite;
using zorvi::simulator::PortWrite;
using zorvi::simulator::PortWriteLog;

constexpr std::size_t kChunk = PortWriteLog::kChunk;

// Logs the writes of steps from..to (value: the step's low byte).
void logSteps(PortWriteLog& log, std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t step = from; step <= to; ++step)
        logPortWrite(log, step, static_cast<std::uint8_t>(step % 10), static_cast<std::uint8_t>(step));
}

// The steps of the entries read back, and whether the log says it is whole.
std::vector<std::uint64_t> stepsOf(const PortWriteLog& log, bool& complete) {
    std::vector<std::uint64_t> steps;
    complete = forEachPortWrite(log, [&](const PortWrite& w) {
        EXPECT_EQ(w.port, w.step % 10);
        EXPECT_EQ(w.value, static_cast<std::uint8_t>(w.step));
        steps.push_back(w.step);
    });
    return steps;
}

std::vector<std::uint64_t> range(std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> steps;
    for (std::uint64_t s = from; s <= to; ++s) steps.push_back(s);
    return steps;
}

TEST(PortWriteLog, ManyChunksComeBackInOrder) {
    auto log = std::make_unique<PortWriteLog>();
    logSteps(*log, 1, 3 * kChunk + 7);
    bool complete = false;
    EXPECT_EQ(stepsOf(*log, complete), range(1, 3 * kChunk + 7));
    EXPECT_TRUE(complete);
}

// The temporary file takes the first chunk and then refuses to be written
// (a full disk): what is kept is the first two chunks' worth, and the log
// says that entries are missing.
TEST(PortWriteLog, AFileThatFailsKeepsTheFirstWrites) {
    testsupport::TempDir dir;
    const std::string path = dir.file("spill");
    auto log = std::make_unique<PortWriteLog>();
    log->spillFd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(log->spillFd, 0);
    logSteps(*log, 1, kChunk + 1);  // the first chunk goes to the file
    ASSERT_EQ(log->spilled, kChunk);
    ::close(log->spillFd);
    log->spillFd = ::open(path.c_str(), O_RDONLY);  // read back still, written no more
    ASSERT_GE(log->spillFd, 0);
    logSteps(*log, kChunk + 2, 3 * kChunk + 5);
    bool complete = true;
    EXPECT_EQ(stepsOf(*log, complete), range(1, 2 * kChunk));
    EXPECT_FALSE(complete);
}

// No file at all (the log failed before its first spill): the first chunk.
TEST(PortWriteLog, NoFileKeepsTheFirstChunk) {
    auto log = std::make_unique<PortWriteLog>();
    log->failed = true;
    logSteps(*log, 1, kChunk + 500);
    bool complete = true;
    EXPECT_EQ(stepsOf(*log, complete), range(1, kChunk));
    EXPECT_FALSE(complete);
}

}  // namespace

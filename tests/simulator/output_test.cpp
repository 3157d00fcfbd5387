// The output buffer's placing of replayed bytes and its larger buffer, and
// the capture of a program's two streams.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "clear_program.h"
#include "output.h"

namespace {

// Fills the buffer with `buffered`, inserts "<X>" and reports what reached
// the drain before, and everything after a final flush.
struct Insertion {
    std::string deliveredBefore;
    std::string all;
    std::size_t returned;
};

Insertion insertInto(const std::string& buffered) {
    auto cap = std::make_unique<CapturedOutput>();
    zorvi::simulator::putBytes(cap->out, buffered.data(), buffered.size());
    cap->text.clear();  // only what the insertion itself delivers
    Insertion result;
    result.returned = zorvi::simulator::insertBeforeUnfinishedLine(cap->out, "<X>", 3);
    result.deliveredBefore = cap->text;
    result.all = cap->all();
    return result;
}

TEST(Output, InsertGoesInFrontOfTheUnfinishedLine) {
    struct Row {
        const char* buffered;
        const char* expected;
        std::size_t returned;
    } rows[] = {
        {"", "<X>", 3},
        {"open", "<X>open", 3},
        {"one\ntwo\nopen", "one\ntwo\n<X>open", 11},
        {"one\ntwo\n", "one\ntwo\n<X>", 11},
    };
    for (const Row& row : rows) {
        const Insertion r = insertInto(row.buffered);
        EXPECT_EQ(r.deliveredBefore, "") << row.buffered;
        EXPECT_EQ(r.all, row.expected) << row.buffered;
        EXPECT_EQ(r.returned, row.returned) << row.buffered;
    }
}

TEST(Output, InsertIntoAFullBuffer) {
    const std::size_t capacity = zorvi::simulator::Output::kOwnCapacity;
    // Complete lines make room: they go out first, the open line stays.
    const std::string lines(capacity - 10, 'a');
    const Insertion full = insertInto(lines + "\nopen12345");
    EXPECT_EQ(full.deliveredBefore, lines + "\n");
    EXPECT_EQ(full.all, lines + "\n<X>open12345");
    // An open line as long as the buffer: all of it goes, the bytes follow.
    const std::string open(capacity, 'b');
    const Insertion longLine = insertInto(open);
    EXPECT_EQ(longLine.deliveredBefore, open);
    EXPECT_EQ(longLine.all, open + "<X>");
}

TEST(Output, LargerBufferTakesTheBufferedBytesAlong) {
    auto cap = std::make_unique<CapturedOutput>();
    zorvi::simulator::putText(cap->out, "kept");
    std::vector<char> small(zorvi::simulator::Output::kOwnCapacity / 2), large(4 * zorvi::simulator::Output::kOwnCapacity);
    zorvi::simulator::useBuffer(cap->out, small.data(), small.size());
    EXPECT_EQ(cap->out.data, cap->out.own) << "a smaller buffer is not taken";
    zorvi::simulator::useBuffer(cap->out, large.data(), large.size());
    ASSERT_EQ(cap->out.data, large.data());
    const std::string bulk(3 * zorvi::simulator::Output::kOwnCapacity, 'z');
    zorvi::simulator::putBytes(cap->out, bulk.data(), bulk.size());
    EXPECT_EQ(cap->text, "") << "three times the own capacity still fits";
    EXPECT_EQ(cap->all(), "kept" + bulk);
}

TEST(Output, CapturesBothStreamsOfAProgram) {
    struct Row {
        std::vector<const char*> argv;
        std::string out;
        std::string err;
    } rows[] = {
        {{"sh", "-c", "printf 'ab\\033'; printf 'cd' >&2; printf 'e'"}, "ab\033e", "cd"},
        {{"sh", "-c", "exit 3"}, "", ""},
        {{"no-such-program-of-zorvi", nullptr}, "", ""},
    };
    for (Row& row : rows) {
        row.argv.push_back(nullptr);
        auto capture = std::make_unique<zorvi::simulator::ProgramCapture>();
        zorvi::simulator::captureProgramOutput(row.argv.data(), *capture);
        EXPECT_TRUE(capture->taken);
        EXPECT_EQ(std::string(capture->out, capture->outLen), row.out) << row.argv[0];
        EXPECT_EQ(std::string(capture->err, capture->errLen), row.err) << row.argv[0];
    }
}

// Much more than a pipe holds on both streams at once: read together, kept
// up to the limit.
TEST(Output, CaptureOfALongOutputStopsAtTheLimit) {
    const char* argv[] = {"sh", "-c", "head -c 200000 /dev/zero | tr '\\0' e >&2; head -c 200000 /dev/zero | tr '\\0' o",
                          nullptr};
    auto capture = std::make_unique<zorvi::simulator::ProgramCapture>();
    zorvi::simulator::captureProgramOutput(argv, *capture);
    EXPECT_EQ(std::string(capture->out, capture->outLen), std::string(zorvi::simulator::ProgramCapture::kMaxBytes, 'o'));
    EXPECT_EQ(std::string(capture->err, capture->errLen), std::string(zorvi::simulator::ProgramCapture::kMaxBytes, 'e'));
}

}  // namespace

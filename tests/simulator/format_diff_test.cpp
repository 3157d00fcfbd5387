// The simulator's precomputed formatting held against a plain snprintf
// formatter (reference_trace.h): every code in many machine states, the
// displays over the whole range of every field, and whole runs in all three
// display modes.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "cycle.h"
#include "display.h"
#include "run_loop.h"
#include "reference_trace.h"

using zorvi::simulator::ProcessorState;

namespace {

void noPause(int) {}

// Where two long texts part, with a little of each around it; empty when
// they are equal. Keeps a failure message readable (and quick) where a
// whole-run comparison would print megabytes.
std::string firstDifference(const std::string& got, const std::string& expected) {
    if (got == expected) return "";
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "texts part at byte " + std::to_string(at) + " (lengths " + std::to_string(got.size()) + " and " +
           std::to_string(expected.size()) + ")\n got:      \"" + got.substr(from, 80) + "\"\n expected: \"" +
           expected.substr(from, 80) + "\"";
}

// Random machine states, with the values where formats change width (one,
// two and three digits, 0 and 255) drawn often.
struct StateMaker {
    std::mt19937 rng{20240611};
    std::uint8_t byte() {
        static const std::uint8_t edges[] = {0, 1, 9, 10, 99, 100, 128, 254, 255};
        if (rng() % 3 == 0) return edges[rng() % (sizeof edges)];
        return static_cast<std::uint8_t>(rng());
    }
    std::unique_ptr<ProcessorState> make() {
        auto cpu = std::make_unique<ProcessorState>();
        for (std::uint8_t& m : cpu->memoria) m = byte();
        for (std::uint8_t& r : cpu->REG) r = byte();
        for (std::uint8_t& p : cpu->puertos) p = byte();
        cpu->xPC = byte();
        cpu->xSP = byte();
        cpu->xRS = static_cast<std::uint8_t>(rng() & (zorvi::simulator::kFlagS | zorvi::simulator::kFlagZ | zorvi::simulator::kFlagC));
        cpu->xRSI = static_cast<std::uint8_t>(rng() % 4);
        return cpu;
    }
};

TEST(FormatDiff, TraceOfEveryCodeInManyStates) {
    StateMaker maker;
    int failures = 0;
    for (int code = 0; code < 256 && failures < 10; ++code) {
        for (int k = 0; k < 64 && failures < 10; ++k) {
            auto cpu = maker.make();
            cpu->memoria[cpu->xPC] = static_cast<std::uint8_t>(code);
            const std::string expected = reference::traceEntry(*cpu);
            CapturedOutput cap;
            zorvi::simulator::exeOperacion(*cpu, cap.out, noPause);
            if (cap.all() != expected) {
                ++failures;
                ADD_FAILURE() << "code " << code << ": got \"" << cap.text << "\", expected \"" << expected << "\"";
            }
        }
    }
}

TEST(FormatDiff, DisplaysOverEveryFieldValue) {
    StateMaker maker;
    auto cpu = maker.make();
    // One field at a time through all 256 values, the others random.
    std::uint8_t* fields[] = {&cpu->REG[0], &cpu->REG[1], &cpu->REG[2], &cpu->REG[3], &cpu->xPC,
                              &cpu->xSP,    &cpu->xRS,    &cpu->xRSI,   &cpu->puertos[0], &cpu->puertos[1],
                              &cpu->puertos[2], &cpu->puertos[9]};
    for (std::uint8_t* field : fields) {
        for (int v = 0; v < 256; ++v) {
            *field = static_cast<std::uint8_t>(v);
            CapturedOutput lines, full, view;
            zorvi::simulator::rnPrint(lines.out);
            zorvi::simulator::rPrint(*cpu, lines.out);
            ASSERT_EQ(lines.all(), reference::registerLines(*cpu)) << "value " << v;
            zorvi::simulator::fullDisplay(*cpu, full.out);
            ASSERT_EQ(full.all(), reference::display(*cpu, 0)) << "value " << v;
            zorvi::simulator::portView(*cpu, view.out);
            ASSERT_EQ(view.all(), reference::display(*cpu, 2)) << "value " << v;
        }
        *field = maker.byte();
    }
    for (int first = -1; first <= 11; ++first) {
        for (int limit = -1; limit <= 12; ++limit) {
            CapturedOutput cap;
            zorvi::simulator::portPrint(*cpu, cap.out, first, limit);
            EXPECT_EQ(cap.all(), reference::portLines(*cpu, first < 0 ? 0 : first, limit)) << first << " " << limit;
        }
    }
}

// Collects the reference run with the replayed clear bytes where a clear run
// after the complete lines would have put them, and where, counted without
// the clear bytes, each clear and each display starts.
struct StringSink : reference::Sink {
    std::string text;
    std::string clearBytes;
    std::size_t plain = 0;
    std::vector<std::size_t> idealClear, displayStarts;
    void bytes(const char* data, std::size_t size) override {
        text.append(data, size);
        plain += size;
    }
    void clear() override {
        text += clearBytes;
        idealClear.push_back(plain);
    }
    void displayStart() override { displayStarts.push_back(plain); }
};

// `text` without the `clear` bytes, and where each of them stood in it.
std::pair<std::string, std::vector<std::size_t>> takeOutClears(const std::string& text, const std::string& clear) {
    std::pair<std::string, std::vector<std::size_t>> result;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(clear, from);
        result.first += text.substr(from, at - from);
        if (at == std::string::npos) return result;
        result.second.push_back(result.first.size());
        from = at + clear.size();
    }
}

// Random programs of instructions only (so they run on), with many port
// writes to ports inside and outside 0 to 9.
std::vector<std::uint8_t> randomProgram(std::mt19937& rng) {
    std::vector<std::uint8_t> image(255);
    for (std::size_t a = 0; a < image.size(); ++a) {
        std::uint8_t code;
        do {
            code = static_cast<std::uint8_t>(rng());
        } while (!reference::isInstruction(code) || code == zorvi::kCodeStop);
        if (rng() % 8 == 0) code = (rng() % 2) ? 206 : 175;  // OUT R0,(n) / OUT R0->(R1)
        image[a] = code;
        if (code == 206 && a + 1 < image.size()) image[++a] = static_cast<std::uint8_t>(rng() % 13);
    }
    return image;
}

TEST(FormatDiff, WholeRunsInEveryModeWithReplayedClear) {
    std::mt19937 rng(77);
    int errorPipe[2];
    ASSERT_EQ(::pipe(errorPipe), 0);
    // Read without waiting: a run that should have written nothing leaves
    // the pipe empty.
    ASSERT_EQ(::fcntl(errorPipe[0], F_SETFL, O_NONBLOCK), 0);
    for (int round = 0; round < 12; ++round) {
        const std::vector<std::uint8_t> image = randomProgram(rng);
        const int mode = round % 3;
        StringSink expected;
        expected.clearBytes = "<CLEAR>";
        const reference::RunSummary summary = reference::run(image.data(), image.size(), mode, 1500, expected);

        auto run = std::make_unique<zorvi::simulator::SimulatorRun>();
        // Half the rounds in a larger buffer, as the zorvi program has it.
        std::vector<char> larger(1 << 18);
        if (round % 4 >= 2) zorvi::simulator::useBuffer(run->out, larger.data(), larger.size());
        CapturedOutput sink;
        run->out.drain = sink.out.drain;
        run->out.context = sink.out.context;
        run->tipePrint = mode;
        run->interactive = round % 2 == 0;
        run->sleepcp = noPause;
        run->clear.taken = true;
        run->clear.outLen = 7;
        std::memcpy(run->clear.out, "<CLEAR>", 7);
        run->clear.errLen = 1;
        run->clear.err[0] = '!';
        run->errorFd = errorPipe[1];
        zorvi::simulator::loadImage(run->cpu, image.data(), image.size());
        zorvi::simulator::startRun(*run);
        const zorvi::simulator::RunEnd end = zorvi::simulator::runLoop(*run, 1500);
        zorvi::simulator::flushOutput(run->out);

        SCOPED_TRACE("round " + std::to_string(round) + ", mode " + std::to_string(mode));
        const int status = end == zorvi::simulator::RunEnd::kStop            ? 0
                           : end == zorvi::simulator::RunEnd::kUnimplemented ? 1
                           : end == zorvi::simulator::RunEnd::kStepLimit     ? -2
                                                                            : 255;
        EXPECT_EQ(status, summary.status);
        if (mode == 2 && run->interactive) {
            // On a terminal the trace texts between port views are shown
            // in pieces once they are long, so a clear may land in that
            // line after a piece of it: anywhere from its ideal place to the
            // start of its display.
            const auto got = takeOutClears(sink.text, "<CLEAR>");
            const auto want = takeOutClears(expected.text, "<CLEAR>");
            EXPECT_EQ(firstDifference(got.first, want.first), "");
            ASSERT_EQ(got.second.size(), expected.idealClear.size());
            for (std::size_t k = 0; k < got.second.size(); ++k) {
                EXPECT_GE(got.second[k], expected.idealClear[k]) << k;
                EXPECT_LE(got.second[k], expected.displayStarts[k]) << k;
            }
        } else {
            EXPECT_EQ(firstDifference(sink.text, expected.text), "");
        }
        // One complaint on the error stream in a run that clears the
        // screen, however often it does.
        std::size_t clears = 0;
        for (std::size_t at = expected.text.find("<CLEAR>"); at != std::string::npos;
             at = expected.text.find("<CLEAR>", at + 1))
            ++clears;
        char complaints[64];
        const ssize_t got = ::read(errorPipe[0], complaints, sizeof complaints);
        EXPECT_EQ(got > 0 ? std::string(complaints, static_cast<std::size_t>(got)) : "", clears > 0 ? "!" : "");
        if (mode != 0) {
            EXPECT_GT(clears, 0u);
        }
    }
    ::close(errorPipe[0]);
    ::close(errorPipe[1]);
}

}  // namespace

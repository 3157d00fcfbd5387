// The simulator core as the front ends use it (include/zorvi/simulator.h):
// a run put together from powerOn, step and the text writers prints exactly
// what the zorvi program prints, in the full display and in the port view.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run_program.h"
#include "zorvi/simulator.h"

namespace sim = zorvi::simulator;

namespace {

// The whole run of `image` as a front end would show it; mode 0 or 2.
std::string runThroughTheCore(const std::string& image, int mode) {
    auto cpu = std::make_unique<sim::ProcessorState>();
    sim::powerOn(*cpu, reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
    char text[sim::kTextRoom];
    std::string out(text, sim::writeStartText(*cpu, text, sizeof text));
    for (int steps = 0; steps < 100000; ++steps) {
        const sim::StepResult r = sim::step(*cpu);
        if (mode == 0 || r.end != sim::StepEnd::kExecuted) {
            out.append(text, sim::writeStepText(r, *cpu, text, sizeof text));
        } else {
            out.append(text, sim::writeTraceEntry(r, text, sizeof text));
            if (r.portWritten >= 0) out.append(text, sim::writePortView(*cpu, text, sizeof text));
        }
        if (r.end != sim::StepEnd::kExecuted) break;
    }
    return out;
}

TEST(PublicCore, ARunOfStepsPrintsWhatZorviPrints) {
    struct Row {
        const char* image;
        int mode;
        const char* expected;
    } rows[] = {
        {"countdown.bin", 0, "countdown.out"},     {"tour.bin", 0, "tour.out"},
        {"gap_two_byte.bin", 0, "gap_two_byte.out"}, {"stop.bin", 0, "stop.out"},
        {"countdown.bin", 2, "countdown_p2.out"},  // with TERM unset "clear" writes nothing there
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.image);
        const std::string image = testsupport::readFile(testsupport::fixturePath(std::string("simulator/") + row.image));
        EXPECT_EQ(runThroughTheCore(image, row.mode),
                  testsupport::readFile(testsupport::fixturePath(std::string("simulator/") + row.expected)));
    }
}

// A text that does not fit is cut at the room given, never beyond it.
TEST(PublicCore, TextsStopAtTheRoomGiven) {
    auto cpu = std::make_unique<sim::ProcessorState>();
    char text[sim::kTextRoom];
    const std::size_t whole = sim::writePortView(*cpu, text, sizeof text);
    ASSERT_GT(whole, 20u);
    char small[21];
    small[20] = '#';
    EXPECT_EQ(sim::writePortView(*cpu, small, 20), 20u);
    EXPECT_EQ(std::string(small, 20), std::string(text, 20));
    EXPECT_EQ(small[20], '#');
}

}  // namespace

// The quiet run loop (its own threaded copy of the cycle, registers in
// locals) held against the traced run loop: on random programs with every
// kind of code, port inputs and step limits, both must leave the same
// machine, the same count of cycles, the same port writes, the same pauses
// and the same end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "instruction_set.h"
#include "run_loop.h"

using zorvi::simulator::PortWrite;
using zorvi::simulator::ProcessorState;
using zorvi::simulator::RunEnd;
using zorvi::simulator::SimulatorRun;

namespace {

std::vector<int>* pauses = nullptr;
void recordPause(int ms) { pauses->push_back(ms); }

struct Outcome {
    RunEnd end;
    unsigned long long steps;
    std::unique_ptr<ProcessorState> cpu = std::make_unique<ProcessorState>();
    std::vector<PortWrite> writes;
    std::vector<int> pauses;
    std::string text;
};

Outcome runOnce(const std::vector<std::uint8_t>& image, bool quiet, long long limit,
                const std::vector<std::uint8_t>& inputValues) {
    Outcome o;
    auto run = std::make_unique<SimulatorRun>();
    zorvi::simulator::loadImage(run->cpu, image.data(), image.size());
    run->cpu.xRS = image[0] & 0xC1;  // some start flags, as presets could leave them
    run->quiet = quiet;
    run->logWrites = true;
    run->sleepcp = recordPause;
    pauses = &o.pauses;
    // Only the end of the output is looked at.
    run->out.drain = [](void* context, const char* bytes, std::size_t size) {
        std::string& text = *static_cast<std::string*>(context);
        text.append(bytes, size);
        if (text.size() > 4096) text.erase(0, text.size() - 64);
        return true;
    };
    run->out.context = &o.text;
    zorvi::simulator::PortInputs inputs;
    for (int p = 0; p < zorvi::simulator::kPortCount; ++p) {
        inputs.port[p].values = inputValues.data() + p;
        inputs.port[p].count = inputValues.size() - static_cast<std::size_t>(p);
    }
    run->inputs = &inputs;
    o.end = zorvi::simulator::runLoop(*run, limit);
    zorvi::simulator::flushOutput(run->out);
    o.steps = run->steps;
    *o.cpu = run->cpu;
    EXPECT_TRUE(zorvi::simulator::forEachPortWrite(run->writes, [&](const PortWrite& w) { o.writes.push_back(w); }));
    return o;
}

bool sameMachine(const ProcessorState& a, const ProcessorState& b) {
    return std::memcmp(a.memoria, b.memoria, sizeof a.memoria) == 0 &&
           std::memcmp(a.REG, b.REG, sizeof a.REG) == 0 && a.xPC == b.xPC && a.xSP == b.xSP &&
           a.xRS == b.xRS && a.xRSI == b.xRSI && a.xRI == b.xRI && a.xRE == b.xRE &&
           std::memcmp(a.puertos, b.puertos, sizeof a.puertos) == 0 && a.testPort == b.testPort &&
           a.op == b.op && a.op2 == b.op2 && a.tmpC == b.tmpC;
}

// Instructions of every kind, many port accesses and pauses, and seldom
// STOP or a code that is no instruction.
std::vector<std::uint8_t> randomImage(std::mt19937& rng) {
    std::vector<std::uint8_t> image(255);
    for (std::uint8_t& b : image) {
        const unsigned pick = rng() % 400;
        if (pick == 0) {
            b = zorvi::kCodeStop;
        } else if (pick == 1) {
            b = static_cast<std::uint8_t>(221 + rng() % 35);  // no instruction
        } else if (pick < 40) {
            const std::uint8_t ports[] = {205, 206, 174, 175};
            b = ports[rng() % 4];
        } else if (pick < 45) {
            b = 169;  // NOP
        } else if (pick < 120) {
            b = static_cast<std::uint8_t>(rng() % 12);  // as an operand: a port number, 0 to 11
        } else {
            do {
                b = static_cast<std::uint8_t>(rng());
            } while (!zorvi::codeInfo(b).isInstruction || b == zorvi::kCodeStop);
        }
    }
    return image;
}

TEST(QuietLoop, LeavesTheMachineAsTheTracedLoopDoes) {
    std::mt19937 rng(4711);
    int ends[4] = {};
    for (int round = 0; round < 400; ++round) {
        const std::vector<std::uint8_t> image = randomImage(rng);
        std::vector<std::uint8_t> inputValues(10 + rng() % 30);
        for (std::uint8_t& v : inputValues) v = static_cast<std::uint8_t>(rng());
        const long long limit = round % 5 == 0 ? -1 : static_cast<long long>(rng() % 3000);
        SCOPED_TRACE("round " + std::to_string(round) + ", limit " + std::to_string(limit));
        // An unlimited run must end by itself: only images that do.
        const Outcome traced = runOnce(image, false, limit < 0 ? 50000 : limit, inputValues);
        if (limit < 0 && traced.end == RunEnd::kStepLimit) continue;
        const Outcome quiet = runOnce(image, true, limit, inputValues);
        ++ends[static_cast<int>(quiet.end)];
        ASSERT_EQ(quiet.end, traced.end);
        EXPECT_EQ(quiet.steps, traced.steps);
        EXPECT_TRUE(sameMachine(*quiet.cpu, *traced.cpu));
        ASSERT_EQ(quiet.writes.size(), traced.writes.size());
        for (std::size_t k = 0; k < quiet.writes.size(); ++k) {
            EXPECT_EQ(quiet.writes[k].step, traced.writes[k].step) << k;
            EXPECT_EQ(quiet.writes[k].port, traced.writes[k].port) << k;
            EXPECT_EQ(quiet.writes[k].value, traced.writes[k].value) << k;
        }
        EXPECT_EQ(quiet.pauses, traced.pauses);
        // The traced run ends with the same end text as the quiet one.
        ASSERT_GE(traced.text.size(), quiet.text.size());
        EXPECT_EQ(traced.text.substr(traced.text.size() - quiet.text.size()), quiet.text);
    }
    // Every end was met more than once.
    EXPECT_GT(ends[static_cast<int>(RunEnd::kStop)], 10);
    EXPECT_GT(ends[static_cast<int>(RunEnd::kUnimplemented)], 10);
    EXPECT_GT(ends[static_cast<int>(RunEnd::kStepLimit)], 10);
}

}  // namespace

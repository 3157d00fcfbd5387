// The simulator on a memory image, in process, in every display mode, each
// run bounded by a number of instructions. Pauses and screen clearing are
// hooks here that do nothing, so the runs never sleep or start a process.
// The modes differ only in what they show: mode 1 with a clearing that
// writes nothing must print exactly what mode 0 prints, and mode 2 must leave
// the machine where mode 0 leaves it.
#include <cstdint>
#include <cstring>
#include <new>

#include "command_line.h"
#include "run_loop.h"
#include "fuzz_support.h"

using fuzzsupport::fuzzFail;

namespace {

constexpr long long kMaxSteps = 1000;

// What left the output buffer: its length and an FNV-1a hash of its bytes.
struct Seen {
    std::uint64_t bytes = 0;
    std::uint64_t hash = 1469598103934665603ull;
};

bool seeDrain(void* context, const char* bytes, std::size_t size) {
    Seen& seen = *static_cast<Seen*>(context);
    for (std::size_t i = 0; i < size; ++i) {
        seen.hash ^= static_cast<unsigned char>(bytes[i]);
        seen.hash *= 1099511628211ull;
    }
    seen.bytes += size;
    return true;
}

void pauseHook(int milliseconds) {
    // WAIT passes its operand byte, NOP 1, the driver the "-t" value.
    if (milliseconds < 0 || milliseconds > 255) fuzzFail("pause outside 0 to 255 ms");
}

void clearHook(zorvi::simulator::SimulatorRun&) {}

struct Outcome {
    zorvi::simulator::RunEnd status;
    Seen seen;
    zorvi::simulator::ProcessorState cpu;
};

Outcome runMode(const std::uint8_t* data, std::size_t size, const char* modeOption) {
    // A fresh run constructed in the same storage every time: the run holds
    // the whole output buffer, and a new allocation per mode costs more in
    // page faults than the run itself.
    alignas(zorvi::simulator::SimulatorRun) static unsigned char storage[sizeof(zorvi::simulator::SimulatorRun)];
    static zorvi::simulator::SimulatorRun* run = nullptr;
    if (run != nullptr) run->~SimulatorRun();
    run = new (storage) zorvi::simulator::SimulatorRun();
    Outcome outcome{};
    run->out.drain = seeDrain;
    run->out.context = &outcome.seen;
    run->sleepcp = pauseHook;
    run->clearScreen = clearHook;

    const char* argv[] = {"zorvi", "image.bin", "-t", "7", modeOption};
    const int argc = modeOption != nullptr ? 5 : 4;
    zorvi::simulator::loadImage(run->cpu, data, size);
    if (size >= 256 && run->cpu.memoria[255] != 0) fuzzFail("address 255 was loaded from the image");
    zorvi::simulator::readOptions(*run, argc, argv);
    zorvi::simulator::startRun(*run);
    outcome.status = zorvi::simulator::runLoop(*run, kMaxSteps);
    zorvi::simulator::flushOutput(run->out);
    if (run->out.failed) fuzzFail("a drain that never fails marked the output failed");
    outcome.cpu = run->cpu;
    return outcome;
}

bool sameMachine(const zorvi::simulator::ProcessorState& a, const zorvi::simulator::ProcessorState& b) {
    return std::memcmp(a.memoria, b.memoria, sizeof a.memoria) == 0 &&
           std::memcmp(a.REG, b.REG, sizeof a.REG) == 0 && a.xPC == b.xPC && a.xSP == b.xSP &&
           a.xRS == b.xRS && a.xRSI == b.xRSI && a.xRI == b.xRI && a.xRE == b.xRE &&
           std::memcmp(a.puertos, b.puertos, sizeof a.puertos) == 0 && a.op == b.op && a.op2 == b.op2 &&
           a.tmpC == b.tmpC;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome plain = runMode(data, size, nullptr);
    const Outcome cleared = runMode(data, size, "-p1");
    const Outcome ports = runMode(data, size, "-p2");

    if (plain.status != zorvi::simulator::RunEnd::kStop && plain.status != zorvi::simulator::RunEnd::kUnimplemented &&
        plain.status != zorvi::simulator::RunEnd::kStepLimit)
        fuzzFail("unexpected end of the run");
    if (cleared.status != plain.status || ports.status != plain.status)
        fuzzFail("the display mode changed how the run ended");
    if (cleared.seen.bytes != plain.seen.bytes || cleared.seen.hash != plain.seen.hash)
        fuzzFail("mode 1 with a silent clearing printed other text than mode 0");
    if (!sameMachine(plain.cpu, cleared.cpu) || !sameMachine(plain.cpu, ports.cpu))
        fuzzFail("the display mode changed the machine");
    return 0;
}

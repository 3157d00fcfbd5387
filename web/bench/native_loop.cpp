// The native figure beside the page's: the same program run by the same
// step core in a plain loop, no trace, no display.
//   native_loop STEPS  ->  prints instructions per second
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zorvi/simulator.h"

int main(int argc, char** argv) {
    const long long steps = argc > 1 ? std::atoll(argv[1]) : 500000000LL;
    // #l: INC R0, INC R1, JMP #l
    const std::uint8_t image[] = {176, 177, 193, 0};
    zorvi::ProcessorState cpu;
    zorvi::simulator::powerOn(cpu, image, sizeof image);
    const auto t0 = std::chrono::steady_clock::now();
    for (long long i = 0; i < steps; ++i) zorvi::simulator::step(cpu, nullptr);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.0f\n", static_cast<double>(steps) / s);
    return 0;
}

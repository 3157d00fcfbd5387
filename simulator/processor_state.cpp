#include "processor_state.h"

#include <cstring>

namespace zorvi {

std::uint8_t exeIN(const ProcessorState& cpu, std::uint8_t port) {
    return port < kPortCount ? cpu.puertos[port] : 0;
}

void exeOUT(ProcessorState& cpu, std::uint8_t port, std::uint8_t value) {
    if (port >= kPortCount) return;
    cpu.puertos[port] = value;
    cpu.testPort = 1;
}

void loadImage(ProcessorState& cpu, const std::uint8_t* bytes, std::size_t size) {
    const std::size_t loaded = size < kMemorySize - 1 ? size : kMemorySize - 1;
    if (loaded > 0) std::memcpy(cpu.memoria, bytes, loaded);
}

}  // namespace zorvi

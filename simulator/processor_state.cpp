/*
 * Copies a code image into memory from address 0; bytes past the image keep their contents.
 */
#include "processor_state.h"

#include <cstring>

namespace zorvi::simulator {

void loadImage(ProcessorState& cpu, const std::uint8_t* bytes, std::size_t size) {
    const std::size_t loaded = size < kMemorySize - 1 ? size : kMemorySize - 1;
    if (loaded > 0) std::memcpy(cpu.memoria, bytes, loaded);
}

}  // namespace zorvi::simulator

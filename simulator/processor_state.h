// The ZORVI machine: memory, registers, ports and the working values of the
// instruction cycle. One ProcessorState is one machine; a fresh one is a
// machine right after power-on (memory 0, SP 255, everything else 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "instruction_set.h"

namespace zorvi::simulator {

constexpr int kMemorySize = 256;
constexpr int kPortCount = 10;

// Flag bits of xRS.
constexpr std::uint8_t kFlagS = 128;
constexpr std::uint8_t kFlagZ = 64;
constexpr std::uint8_t kFlagC = 1;

// exeOperacion answers STOP (kCodeStop) with this, without tracing it.
constexpr int kStopResult = 160;

struct ProcessorState {
    std::uint8_t memoria[kMemorySize] = {};  // code, data and stack; index = address
    std::uint8_t REG[4] = {};                // R0 to R3
    std::uint8_t xPC = 0;                    // address of the next byte to fetch
    std::uint8_t xSP = 255;                  // next free stack slot; the stack grows down
    std::uint8_t xRS = 0;                    // flags: S bit 7, Z bit 6, C bit 0
    std::uint8_t xRSI = 0;                   // interrupt enables: I bit 0, E bit 1 (shown, never acted on)
    std::uint8_t xRI = 0;                    // written by MOV R0->RI, never read
    std::uint8_t xRE = 0;                    // written by MOV R0->RE, never read
    std::uint8_t puertos[kPortCount] = {};   // ports 0 to 9
    std::uint8_t testPort = 0;               // 1 after any port write, cleared by the port view
    std::uint8_t op = 0;                     // code byte of the instruction being executed
    std::uint8_t op2 = 0;                    // operand byte of the last two-byte instruction
    std::int32_t tmpC = 0;                   // untruncated result of the last ADD, SUB, INC or DEC
};

// An outside device on the ports: before every IN from port p, the next of
// its values (while any are left) is put into the port, and IN then reads
// the port as it always does. The values belong to the caller.
struct PortInput {
    const std::uint8_t* values = nullptr;
    std::size_t count = 0;
    std::size_t next = 0;  // how many have been read
};
struct PortInputs {
    PortInput port[kPortCount];
};

// Port access. Port numbers 10 to 255 have no port: reading gives 0 and
// writing changes nothing (testPort included).
inline std::uint8_t exeIN(const ProcessorState& cpu, std::uint8_t port) {
    return port < kPortCount ? cpu.puertos[port] : 0;
}
inline void exeOUT(ProcessorState& cpu, std::uint8_t port, std::uint8_t value) {
    if (port >= kPortCount) return;
    cpu.puertos[port] = value;
    cpu.testPort = 1;
}

// Loads an image the way the machine does: at most the first 255 bytes, so
// address 255 (the first stack slot) is never taken from the file.
void loadImage(ProcessorState& cpu, const std::uint8_t* bytes, std::size_t size);

}  // namespace zorvi::simulator

// The machine was first published in namespace zorvi, and the front ends
// (zorviCorrector, zorviDepurador) name it from there.
namespace zorvi {
using simulator::exeIN;
using simulator::exeOUT;
using simulator::kFlagC;
using simulator::kFlagS;
using simulator::kFlagZ;
using simulator::kMemorySize;
using simulator::kPortCount;
using simulator::loadImage;
using simulator::PortInput;
using simulator::PortInputs;
using simulator::ProcessorState;
}  // namespace zorvi

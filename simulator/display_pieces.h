// The displays as inline writers into reserved room, so that the run loops
// (host/run_loop.cpp) compile them into their own loops; display.cpp puts the same
// writers behind the display functions for every other caller. Internal to
// the simulator.
#pragma once

#include <cstring>

#include "processor_state.h"
#include "text_tables.h"

namespace zorvi::simulator::show {

inline constexpr char kHeader[] = "\nR0   R1   R2   R3   PC   SP  \n";
inline constexpr std::size_t kHeaderLen = sizeof kHeader - 1;
inline constexpr char kEquals[] = "================================\n";
inline constexpr std::size_t kEqualsLen = sizeof kEquals - 1;
inline constexpr char kHome[] = "\x1b[<1>;<1>H\n";
inline constexpr std::size_t kHomeLen = sizeof kHome - 1;
inline constexpr char kPortHeading[] = "\n=== PORT ===\n";
inline constexpr std::size_t kPortHeadingLen = sizeof kPortHeading - 1;
// The end of a run: at STOP, and after the trace entry of a code that is no
// instruction.
inline constexpr char kStopText[] = "\n----STOP----\n";
inline constexpr char kNotImplementedEnd[] = "ERROR ejecucion";

// Room for the register line: the flags piece ends at 55, the RSI piece at
// 58 (the line itself is 52 to 54 characters).
inline constexpr std::size_t kRegisterRoom = 64;
inline constexpr std::size_t kPortLineLen = 22;
// A port line is written as 8 bytes of name and a 16-byte value piece.
inline constexpr std::size_t kPortLineRoom = 24;

inline constexpr std::size_t kFullDisplayRoom = kHeaderLen + kRegisterRoom + 3 * kPortLineLen + kEqualsLen;
inline constexpr std::size_t kPortViewRoom = kHomeLen + kPortHeadingLen + kFullDisplayRoom;

ZORVI_INLINE char* writeHeader(char* p) {
    std::memcpy(p, kHeader, kHeaderLen);
    return p + kHeaderLen;
}

ZORVI_INLINE void writeRegister(char* p, std::uint8_t value) {
    std::memcpy(p, &text::kRegister[value], sizeof(text::Piece<8>));
}

ZORVI_INLINE char* writeRegisters(char* p, const ProcessorState& cpu) {
    // Bits 7 and 6 (S, Z) to 2 and 1, bit 0 (C) stays: the kFlags index.
    const unsigned flags = ((cpu.xRS >> 5) & 6u) | (cpu.xRS & 1u);
    const text::Piece<8>& rsi = text::kRsiEnd[cpu.xRSI];
    writeRegister(p, cpu.REG[0]);
    writeRegister(p + 5, cpu.REG[1]);
    writeRegister(p + 10, cpu.REG[2]);
    writeRegister(p + 15, cpu.REG[3]);
    writeRegister(p + 20, cpu.xPC);
    writeRegister(p + 25, cpu.xSP);
    std::memcpy(p + 31, &text::kFlags[flags], sizeof(text::Piece<24>));
    std::memcpy(p + 50, &rsi, sizeof rsi);
    return p + 50 + rsi.len;
}

ZORVI_INLINE char* writePort(char* p, std::uint8_t value, int port) {
    std::memcpy(p, text::kPortName[port].text, 8);
    std::memcpy(p + 8, &text::kPortValue[value], sizeof(text::Piece<16>));
    return p + kPortLineLen;
}

// Ports 0 to 2 and the line of equals signs.
ZORVI_INLINE char* writePortsAndEquals(char* p, const ProcessorState& cpu) {
    const std::uint8_t p0 = cpu.puertos[0], p1 = cpu.puertos[1], p2 = cpu.puertos[2];
    p = writePort(p, p0, 0);
    p = writePort(p, p1, 1);
    p = writePort(p, p2, 2);
    std::memcpy(p, kEquals, kEqualsLen);
    return p + kEqualsLen;
}

// rnPrint, rPrint, portPrint(0, 3) and the equals line.
ZORVI_INLINE char* writeFullDisplay(char* p, const ProcessorState& cpu) {
    return writePortsAndEquals(writeRegisters(writeHeader(p), cpu), cpu);
}

// The port view: cursor-home line, registers, heading, ports, equals line.
ZORVI_INLINE char* writePortView(char* p, const ProcessorState& cpu) {
    std::memcpy(p, kHome, kHomeLen);
    p = writeRegisters(writeHeader(p + kHomeLen), cpu);
    std::memcpy(p, kPortHeading, kPortHeadingLen);
    return writePortsAndEquals(p + kPortHeadingLen, cpu);
}

}  // namespace zorvi::simulator::show

/*
 * Each display reserves the largest room its writer can touch, lets the writer fill it, and hands
 * the returned end to finish, which sets the output length.
 */
#include "display.h"

#include "display_pieces.h"

namespace zorvi::simulator {

namespace {

// The length comes from the writer's end, not the reserved room: a port line stores 24 bytes but
// counts 22.
void finish(Output& out, char* end) { out.len = static_cast<std::size_t>(end - out.data); }

}  // namespace

void rnPrint(Output& out) { finish(out, show::writeHeader(reserve(out, show::kHeaderLen))); }

void rPrint(const ProcessorState& cpu, Output& out) {
    finish(out, show::writeRegisters(reserve(out, show::kRegisterRoom), cpu));
}

// The digits start at offset 5 of the port value piece.
void printBIN(std::uint8_t value, char* digits) { std::memcpy(digits, text::kPortValue[value].text + 5, 8); }

void portPrint(const ProcessorState& cpu, Output& out, int first, int limit) {
    // A negative first starts at port 0; first 8 with limit 12 prints ports 8 and 9.
    for (int p = first < 0 ? 0 : first; p < limit && p <= 9; ++p)
        finish(out, show::writePort(reserve(out, show::kPortLineRoom), cpu.puertos[p], p));
}

void fullDisplay(const ProcessorState& cpu, Output& out) {
    finish(out, show::writeFullDisplay(reserve(out, show::kFullDisplayRoom), cpu));
}

void portView(const ProcessorState& cpu, Output& out) {
    finish(out, show::writePortView(reserve(out, show::kPortViewRoom), cpu));
}

}  // namespace zorvi::simulator

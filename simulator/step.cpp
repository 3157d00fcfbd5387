// One step of the machine and the texts of a run, for every caller but the
// zorvi run loops, which compile the same inline pieces into their own loops.
#include <cstring>

#include "cycle_step.h"
#include "display_pieces.h"
#include "zorvi/simulator.h"

namespace zorvi::simulator {

namespace {

// Copies a finished text into the caller's room.
std::size_t deliver(const char* text, std::size_t len, char* out, std::size_t room) {
    // A text longer than the room is cut without a terminator, and the count copied is returned so
    // callers can append behind it.
    const std::size_t n = len < room ? len : room;
    std::memcpy(out, text, n);
    return n;
}

}  // namespace

// Fetches and executes one instruction on a local copy of the program counter; the result keeps
// the code, address and operand, so the trace can be written later from it alone.
StepResult step(ProcessorState& cpu, PortInputs* inputs) {
    StepResult r;
    std::uint8_t pc = cpu.xPC;
    cycle::Fetch f;
    const bool fetched = cycle::fetch(cpu, pc, f);
    r.code = static_cast<std::uint8_t>(f.code);
    r.pc = static_cast<std::uint8_t>(f.pc);
    // Read before execute, so a store by the instruction can't change it; the cast wraps, so an
    // instruction at 255 takes its operand from address 0.
    r.operand = cpu.memoria[static_cast<std::uint8_t>(f.pc + 1)];
    if (!fetched) {
        r.end = StepEnd::kStop;
        return r;
    }
    cycle::CpuView view(cpu, pc, inputs);
    const bool executed = cycle::execute(view, f.code, f.n);
    // Stored before the check, so an unimplemented code still leaves xPC where the cycle put pc;
    // the STOP return above comes before this write.
    cpu.xPC = pc;
    if (!executed) {
        r.end = StepEnd::kUnimplemented;
        return r;
    }
    r.portWritten = view.portWritten;
    r.pauseMs = view.pauseMs;
    return r;
}

void powerOn(ProcessorState& cpu, const std::uint8_t* image, std::size_t size) {
    // The reset comes first: behind an image shorter than the last one, memory then reads 0 and
    // not old code.
    cpu = ProcessorState{};
    loadImage(cpu, image, size);
}

std::size_t writeTraceEntry(const StepResult& result, char* out, std::size_t room) {
    if (result.end == StepEnd::kStop) return 0;
    char text[cycle::kTraceRoom];
    const cycle::Fetch f{result.code, result.pc, result.operand};
    const char* end = cycle::writeTrace(text, f);
    return deliver(text, static_cast<std::size_t>(end - text), out, room);
}

std::size_t writeFullDisplay(const ProcessorState& cpu, char* out, std::size_t room) {
    char text[show::kFullDisplayRoom];
    const char* end = show::writeFullDisplay(text, cpu);
    return deliver(text, static_cast<std::size_t>(end - text), out, room);
}

std::size_t writePortView(const ProcessorState& cpu, char* out, std::size_t room) {
    char text[show::kPortViewRoom];
    const char* end = show::writePortView(text, cpu);
    return deliver(text, static_cast<std::size_t>(end - text), out, room);
}

std::size_t writeStartText(const ProcessorState& cpu, char* out, std::size_t room) {
    static constexpr char kBanner[] = "Hello world! ZORVI-v3\n";
    static constexpr char kStars[] = "*********************************************************\n\n";
    // Each sizeof counts a terminator that the copies below leave out, so those bytes are spare.
    char text[sizeof kBanner + show::kHeaderLen + show::kRegisterRoom + sizeof kStars];
    char* p = text;
    std::memcpy(p, kBanner, sizeof kBanner - 1);
    p = show::writeRegisters(show::writeHeader(p + sizeof kBanner - 1), cpu);
    std::memcpy(p, kStars, sizeof kStars - 1);
    p += sizeof kStars - 1;
    return deliver(text, static_cast<std::size_t>(p - text), out, room);
}

std::size_t writeStepText(const StepResult& result, const ProcessorState& after, char* out, std::size_t room) {
    switch (result.end) {
        case StepEnd::kStop: return deliver(show::kStopText, sizeof show::kStopText - 1, out, room);
        case StepEnd::kUnimplemented: {
            const std::size_t n = writeTraceEntry(result, out, room);
            // A trace that fills the room makes n equal to room, and the second piece then copies
            // nothing: with room 10 and a longer trace, n is 10 and 0 bytes remain.
            return n + deliver(show::kNotImplementedEnd, sizeof show::kNotImplementedEnd - 1, out + n, room - n);
        }
        case StepEnd::kExecuted: break;
    }
    const std::size_t n = writeTraceEntry(result, out, room);
    return n + writeFullDisplay(after, out + n, room - n);
}

}  // namespace zorvi::simulator

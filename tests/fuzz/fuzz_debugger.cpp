// The debugger's session on command lines from the input, all in memory.
// The first byte picks the program: even, a small source with labels, a
// variable, a call, ports and a loop; odd, an image of the next 32 bytes.
// The rest is command lines, one a line (at most kMaxLines of them), each
// run on one session whose runs stop after kMaxSteps steps. Every command
// must end its text with a line end, write only printable text, stay within
// kMaxOutput bytes, and, when it refuses, leave the machine as it was.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "session.h"

using fuzzsupport::fuzzFail;
namespace dbg = zorvi::debugger;

namespace {

constexpr std::size_t kImageBytes = 32;
constexpr std::size_t kMaxLines = 8;
// Enough for the source program to reach its STOP (32 steps).
constexpr std::uint64_t kMaxSteps = 48;
// A run with trace on prints zorvi's text for each of its kMaxSteps steps.
constexpr std::size_t kMaxOutput = 256 * 1024;

constexpr const char kSource[] = R"(/ labels, a variable, a call, ports and a loop
$N 3
        jmp #main
#twice
        push r1
        mov r0,r1
        add r1,r0
        pop r1
        ret
#main
        mov $N,r2
#loop
        in 2
        call #twice
        out 0
        dec r2
        jnz #loop
        stop
        end
)";

const dbg::Program& sourceProgram() {
    static const dbg::Program program = [] {
        dbg::SourceLoad load = dbg::sourceProgram("fuzz.asm", kSource);
        if (!load.ok) fuzzFail("the fuzz program does not assemble");
        return std::move(load.program);
    }();
    return program;
}

bool sameMachine(const zorvi::ProcessorState& a, const zorvi::ProcessorState& b) {
    return std::memcmp(a.memoria, b.memoria, sizeof a.memoria) == 0 &&
           std::memcmp(a.REG, b.REG, sizeof a.REG) == 0 && a.xPC == b.xPC && a.xSP == b.xSP &&
           a.xRS == b.xRS && a.xRSI == b.xRSI && std::memcmp(a.puertos, b.puertos, sizeof a.puertos) == 0;
}

void checkText(const std::string& text) {
    if (text.size() > kMaxOutput) fuzzFail("a command wrote more than its bound");
    if (!text.empty() && text.back() != '\n') fuzzFail("a command's text does not end with a line end");
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < ' ' && c != '\n' && c != '\t') || u > '~') fuzzFail("a command wrote a byte that is no text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    dbg::Program program;
    if ((data[0] & 1) == 0) {
        program = sourceProgram();
    } else {
        const std::size_t n = input.size() < kImageBytes ? input.size() : kImageBytes;
        program = dbg::imageProgram("fuzz.bin", input.substr(0, n));
        input.remove_prefix(n);
    }
    dbg::SessionOptions options;
    options.maxSteps = kMaxSteps;
    dbg::Session session(std::move(program), options);
    dbg::StringSink start;
    session.writeStart(start);
    checkText(start.text());

    for (std::size_t lines = 0; lines < kMaxLines && !input.empty() && !session.quitRequested(); ++lines) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        const zorvi::ProcessorState before = session.machine();
        const std::uint64_t steps = session.steps();
        const std::string text = session.execute(line);
        checkText(text);
        if (session.lastCommandRefused() && (!sameMachine(before, session.machine()) || steps != session.steps()))
            fuzzFail("a refused command changed the machine");
    }
    return 0;
}

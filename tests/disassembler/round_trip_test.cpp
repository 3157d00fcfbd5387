// The round trip through the assembler: an image that zorviEnsamblador
// wrote, listed by tralvo and assembled again, gives the same bytes on every
// address the walk covered and 0 after it.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "instruction_set.h"
#include "run_program.h"
#include "zorvi/disassembler.h"

using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runProgram;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const std::string kTralvo = ZORVI_DISASM_BIN;
const std::string kAssembler = ZORVI_ASM_BIN;
constexpr unsigned kStop = zorvi::kCodeStop;

RunOptions in(const TempDir& dir) {
    RunOptions options;
    options.cwd = dir.path();
    return options;
}

// Assembles `source` in `dir` and returns the image; the assembly must be
// free of errors.
std::string assemble(const TempDir& dir, const std::string& source, const std::string& name) {
    writeFile(dir.file(name + ".asm"), source);
    const RunResult result = runProgram(kAssembler, {name + ".asm", "-o", name + ".bin"}, in(dir));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find("ERROR"), std::string::npos) << result.out;
    return readFile(dir.file(name + ".bin"));
}

unsigned byteAt(const std::string& image, unsigned address) {
    return address < image.size() ? static_cast<unsigned char>(image[address]) : 255u;
}

// Number of addresses from 0 that the walk stands on or steps over.
unsigned walkLength(const std::string& image) {
    std::uint8_t bytes[256];
    for (unsigned a = 0; a < 256; ++a) bytes[a] = static_cast<std::uint8_t>(byteAt(image, a));
    int a = 0;
    while (a < 256) {
        const zorvi::disassembler::WalkLine w = zorvi::disassembler::disassembleAt(bytes, a);
        EXPECT_TRUE(w.known) << "code " << unsigned{w.code} << " at " << a << " is on the walk";
        if (!w.known) break;
        a = w.next;
        if (w.stops) break;
    }
    return static_cast<unsigned>(a);
}

// Lists `image` (as written by the assembler) and assembles the listing again.
void expectRoundTrip(const std::string& image) {
    TempDir dir;
    writeFile(dir.file("image.bin"), image);
    const RunResult listed = runProgram(kTralvo, {"image.bin", "-o", "listing.asm"}, in(dir));
    ASSERT_EQ(listed.status, 0) << listed.out;
    const std::string again = assemble(dir, readFile(dir.file("listing.asm")), "again");
    ASSERT_EQ(again.size(), 256u);
    const unsigned covered = walkLength(image);
    for (unsigned a = 0; a < 256; ++a) {
        const unsigned expected = a < covered ? byteAt(image, a) : 0u;
        ASSERT_EQ(static_cast<unsigned char>(again[a]), expected) << "address " << a << ", walk covers " << covered;
    }
}

// One instruction of a generated program: its source text and its bytes.
struct Instruction {
    std::string text;
    std::vector<unsigned> bytes;
};

// The source form of a template with its operand written as `operand`
// (a number or a label reference).
std::string fill(const char* templ, const std::string& operand) {
    std::string text = templ;
    std::size_t at = text.find(" N");
    if (at != std::string::npos) return text.replace(at + 1, 1, operand);
    at = text.find("(N)");
    return text.replace(at + 1, 1, operand);
}

Instruction oneByte(int code) {
    return {zorvi::codeInfo(static_cast<std::uint8_t>(code)).sourceTemplate, {static_cast<unsigned>(code)}};
}

Instruction twoByte(int code, unsigned operand) {
    const char* templ = zorvi::codeInfo(static_cast<std::uint8_t>(code)).sourceTemplate;
    return {fill(templ, std::to_string(operand)), {static_cast<unsigned>(code), operand}};
}

std::vector<int> codesOfSize(int size) {
    std::vector<int> codes;
    for (const zorvi::InstructionRow& row : zorvi::kInstructionRows)
        if (zorvi::codeInfo(row.code).size == size) codes.push_back(row.code);
    return codes;
}

const std::vector<int>& oneByteCodes() {
    static const std::vector<int> codes = codesOfSize(1);
    return codes;
}
const std::vector<int>& twoByteCodes() {
    static const std::vector<int> codes = codesOfSize(2);
    return codes;
}

// Assembles a generated program (source lines, labels included) and checks
// that the assembler wrote the intended bytes before the round trip starts.
void expectProgramRoundTrip(const std::vector<std::string>& lines, const std::vector<unsigned>& bytes) {
    std::string source = "/ generated program\n";
    for (const std::string& line : lines) source += line + "\n";
    source += "  end\n";
    TempDir dir;
    const std::string image = assemble(dir, source, "program");
    ASSERT_EQ(image.size(), 256u);
    for (unsigned a = 0; a < 256; ++a) {
        ASSERT_EQ(static_cast<unsigned char>(image[a]), a < bytes.size() ? bytes[a] : 0u) << "address " << a;
    }
    expectRoundTrip(image);
}

// Instructions as plain source lines, without labels.
void expectSequenceRoundTrip(const std::vector<Instruction>& program) {
    std::vector<std::string> lines;
    std::vector<unsigned> bytes;
    for (const Instruction& i : program) {
        lines.push_back("\t" + i.text);
        bytes.insert(bytes.end(), i.bytes.begin(), i.bytes.end());
    }
    expectProgramRoundTrip(lines, bytes);
}

TEST(RoundTrip, EveryInstructionWithJumpsToEveryKindOfTarget) {
    // Layout: the eight calls and jumps, every one-byte instruction but STOP,
    // the other two-byte instructions, STOP.
    std::vector<int> ones;
    for (int code : oneByteCodes()) {
        if (code != static_cast<int>(kStop)) ones.push_back(code);
    }
    std::vector<int> jumps, others;
    for (int code : twoByteCodes()) (code <= 199 ? jumps : others).push_back(code);
    ASSERT_EQ(ones.size(), 138u);
    ASSERT_EQ(jumps.size(), 8u);
    const unsigned firstOne = 16;
    const unsigned firstOther = firstOne + static_cast<unsigned>(ones.size());
    const unsigned stop = firstOther + 2 * static_cast<unsigned>(others.size());

    // Targets by label: the program start, a one-byte instruction (three times),
    // a two-byte instruction, STOP. By number: an operand byte and an address
    // after STOP, which the walk never stands on.
    const char* jumpOperand[8] = {"#START", "#ONE", "#ONE", "#ONE", "#TWO", nullptr, "#END", nullptr};
    const unsigned jumpTarget[8] = {0, firstOne + 5, firstOne + 5, firstOne + 5, firstOther + 2,
                                    firstOther + 3, stop, 250};
    std::vector<std::string> lines{"#START"};
    std::vector<unsigned> bytes;
    for (std::size_t k = 0; k < jumps.size(); ++k) {
        const char* templ = zorvi::codeInfo(static_cast<std::uint8_t>(jumps[k])).sourceTemplate;
        lines.push_back("  " + fill(templ, jumpOperand[k] ? jumpOperand[k] : std::to_string(jumpTarget[k])));
        bytes.insert(bytes.end(), {static_cast<unsigned>(jumps[k]), jumpTarget[k]});
    }
    for (std::size_t k = 0; k < ones.size(); ++k) {
        if (k == 5) lines.push_back("#ONE");
        lines.push_back("  " + oneByte(ones[k]).text);
        bytes.push_back(static_cast<unsigned>(ones[k]));
    }
    const unsigned operands[] = {0, 255, 7, 12, 100, 1, 128};
    for (std::size_t k = 0; k < others.size(); ++k) {
        if (k == 1) lines.push_back("#TWO");
        const Instruction i = twoByte(others[k], operands[k % 7]);
        lines.push_back("  " + i.text);
        bytes.insert(bytes.end(), i.bytes.begin(), i.bytes.end());
    }
    lines.push_back("#END");
    lines.push_back("  STOP");
    bytes.push_back(kStop);
    ASSERT_EQ(bytes.size(), stop + 1);
    expectProgramRoundTrip(lines, bytes);
}

TEST(RoundTrip, ProgramsThatFillMemoryUpToAddress255) {
    const std::vector<int>& ones = oneByteCodes();
    auto oneBytes = [&](unsigned count) {
        std::vector<Instruction> program;
        for (unsigned k = 0; program.size() < count; ++k) {
            const int code = ones[k % ones.size()];
            if (code != static_cast<int>(kStop)) program.push_back(oneByte(code));
        }
        return program;
    };
    {
        SCOPED_TRACE("256 one-byte instructions, no STOP");
        expectSequenceRoundTrip(oneBytes(256));
    }
    {
        SCOPED_TRACE("STOP at address 255");
        std::vector<Instruction> program = oneBytes(255);
        program.push_back(oneByte(static_cast<int>(kStop)));
        expectSequenceRoundTrip(program);
    }
    {
        SCOPED_TRACE("a jump at addresses 254 and 255");
        std::vector<Instruction> program = oneBytes(254);
        program.push_back(twoByte(193, 0));
        expectSequenceRoundTrip(program);
    }
    {
        SCOPED_TRACE("128 two-byte instructions, every one a target");
        std::vector<Instruction> program;
        const std::vector<int>& twos = twoByteCodes();
        for (unsigned k = 0; k < 128; ++k) program.push_back(twoByte(twos[k % twos.size()], (254 - 2 * k) & 255));
        expectSequenceRoundTrip(program);
    }
}

TEST(RoundTrip, RandomPrograms) {
    // A fixed generator, so a failure names a program that can be rebuilt.
    std::uint32_t seed = 12345;
    auto next = [&seed](unsigned bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    const std::vector<int>& ones = oneByteCodes();
    const std::vector<int>& twos = twoByteCodes();
    for (int n = 0; n < 24; ++n) {
        SCOPED_TRACE("program " + std::to_string(n));
        const unsigned length = 1 + next(256);
        std::vector<Instruction> program;
        unsigned size = 0;
        while (size < length) {
            // STOP is one of the one-byte codes drawn, so some walks end
            // before the program does and the rest must come back as 0.
            const bool two = size + 2 <= length && next(3) == 0;
            Instruction i = two ? twoByte(twos[next(static_cast<unsigned>(twos.size()))], next(256))
                                : oneByte(ones[next(static_cast<unsigned>(ones.size()))]);
            size += static_cast<unsigned>(i.bytes.size());
            program.push_back(i);
        }
        expectSequenceRoundTrip(program);
    }
}

TEST(RoundTrip, Examples) {
    const std::string dirName = ZORVI_EXAMPLES_DIR;
    DIR* dir = ::opendir(dirName.c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) names.push_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    int images = 0;
    for (const std::string& name : names) {
        auto endsWith = [&name](const std::string& suffix) {
            return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        SCOPED_TRACE(name);
        if (endsWith(".bin")) {
            expectRoundTrip(readFile(dirName + "/" + name));
            ++images;
        } else if (endsWith(".asm")) {
            TempDir work;
            expectRoundTrip(assemble(work, readFile(dirName + "/" + name), "example"));
            ++images;
        }
    }
    EXPECT_GT(images, 0);
}

}  // namespace

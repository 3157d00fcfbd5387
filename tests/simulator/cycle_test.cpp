// The instruction cycle and every instruction, as tables of
// (state before, code bytes, state after, trace text).
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "cycle.h"

using zorvi::simulator::ProcessorState;

namespace {

// Running totals for recordSleep, which is handed nothing but the milliseconds. runCase sets both
// back to zero just before its instruction, so after a case they tell what that one instruction
// slept.
int sleptMs = 0;
int sleepCalls = 0;
void recordSleep(int ms) {
    sleptMs += ms;
    ++sleepCalls;
}

// The flags are separate bits of one byte, so a row writes a combination as S | C, and a flag it
// leaves out is expected to be clear.
constexpr std::uint8_t S = zorvi::simulator::kFlagS, Z = zorvi::simulator::kFlagZ, C = zorvi::simulator::kFlagC;

// The defaults match the state a new ProcessorState starts in, with SP at 255, so {} in a row
// means that start state. The values are positional: a row that sets SP or a flag has to write out
// the four registers first.
struct Regs {
    int r0 = 0, r1 = 0, r2 = 0, r3 = 0, sp = 255, rs = 0;
};
using Bytes = std::vector<std::pair<int, int>>;  // (address, value)

// One row of a table. A register left out of after is expected to hold its default, not its value
// from before; memAfter, in contrast, lists only the bytes that differ. The result is 0 for an
// instruction that ran and -1 for a code that is no instruction.
struct Case {
    const char* name;
    int pc;                 // where the code bytes go and where execution starts
    std::vector<int> code;  // code byte and operand byte
    Regs before;
    Bytes memBefore;
    Regs after;
    int pcAfter;
    Bytes memAfter;         // memory bytes that change
    const char* trace;      // text after the trace prefix
    int result = 0;
};

// Both numbers are padded to three digits, and PC is the address of the code byte, before the step
// moves it: code 9 at address 0 gives OP=009 and PC=000.
std::string prefix(int op, int pc) {
    char text[32];
    std::snprintf(text, sizeof text, "OP=%03d\tPC=%03d\t ", op, pc);
    return text;
}

// Runs one instruction on a fresh processor and compares the outcome. The ports, testPort, xRSI
// and op2 are not compared here, so tests about those call exeOperacion themselves. EXPECT rather
// than ASSERT lets a case report all its differences at once.
void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    auto cpu = std::make_unique<ProcessorState>();
    // Addresses wrap, so {208, 42} at 255 puts 208 at 255 and 42 at 0. memBefore is applied
    // afterwards and wins where it names the address of a code byte.
    for (std::size_t k = 0; k < c.code.size(); ++k) cpu->memoria[(c.pc + k) % 256] = static_cast<std::uint8_t>(c.code[k]);
    for (auto [a, v] : c.memBefore) cpu->memoria[a] = static_cast<std::uint8_t>(v);
    cpu->xPC = static_cast<std::uint8_t>(c.pc);
    cpu->REG[0] = c.before.r0; cpu->REG[1] = c.before.r1; cpu->REG[2] = c.before.r2; cpu->REG[3] = c.before.r3;
    cpu->xSP = c.before.sp;
    cpu->xRS = c.before.rs;
    std::uint8_t expectedMemory[256];
    // The copy is taken after the setup and before the run, so a byte that memAfter does not name
    // must keep its value, the code bytes included.
    std::copy(cpu->memoria, cpu->memoria + 256, expectedMemory);
    for (auto [a, v] : c.memAfter) expectedMemory[a] = static_cast<std::uint8_t>(v);

    CapturedOutput cap;
    sleptMs = sleepCalls = 0;
    EXPECT_EQ(zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep), c.result);
    // The text must match to the last character, so the trailing blanks in some of the tables'
    // trace texts count.
    EXPECT_EQ(cap.all(), prefix(c.code[0], c.pc) + c.trace);
    EXPECT_EQ(cpu->REG[0], c.after.r0);
    EXPECT_EQ(cpu->REG[1], c.after.r1);
    EXPECT_EQ(cpu->REG[2], c.after.r2);
    EXPECT_EQ(cpu->REG[3], c.after.r3);
    EXPECT_EQ(cpu->xSP, c.after.sp);
    EXPECT_EQ(cpu->xRS, c.after.rs);
    EXPECT_EQ(cpu->xPC, c.pcAfter);
    EXPECT_EQ(cpu->op, c.code[0]);
    // Comparing the whole memory catches a store at a wrong address as well as a missing one.
    for (int a = 0; a < 256; ++a) EXPECT_EQ(cpu->memoria[a], expectedMemory[a]) << "address " << a;
}

void runAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) runCase(c);
}

// CALL stores the address after its operand at SP and then lowers SP. At 254 the return address is
// 254 + 2 = 256, which wraps to 0 and lands on 255, over the operand 9 itself; the jump must still
// go to 9, so the target has to be read before the store.
TEST(TwoByteInstructions, CallsAndJumps) {
    // A jump not taken at 10 goes on at 12, past its operand. The conditional rows also expect the
    // flags to come through unchanged, and JNS with Z and C set shows that it looks at S alone.
    runAll({
        {"CALL 9 at 254 wraps the return address", 254, {192, 9}, {}, {}, {0, 0, 0, 0, 254, 0}, 9, {{255, 0}}, "CALL 9"},
        {"CALL with SP 0 stores at 0 and wraps SP", 20, {192, 9}, {0, 0, 0, 0, 0, 0}, {}, {0, 0, 0, 0, 255, 0}, 9, {{0, 22}}, "CALL 9"},
        {"JMP", 10, {193, 77}, {}, {}, {}, 77, {}, "JMP 77"},
        {"JZ not taken", 10, {194, 40}, {}, {}, {}, 12, {}, "JZ 40"},
        {"JZ taken", 10, {194, 40}, {0, 0, 0, 0, 255, Z}, {}, {0, 0, 0, 0, 255, Z}, 40, {}, "JZ 40"},
        {"JNZ taken", 10, {195, 40}, {}, {}, {}, 40, {}, "JNZ 40"},
        {"JNZ not taken", 10, {195, 40}, {0, 0, 0, 0, 255, Z}, {}, {0, 0, 0, 0, 255, Z}, 12, {}, "JNZ 40"},
        {"JC taken", 10, {196, 3}, {0, 0, 0, 0, 255, C}, {}, {0, 0, 0, 0, 255, C}, 3, {}, "JC 3"},
        {"JNC not taken", 10, {197, 3}, {0, 0, 0, 0, 255, C}, {}, {0, 0, 0, 0, 255, C}, 12, {}, "JNC 3"},
        {"JS taken", 10, {198, 0}, {0, 0, 0, 0, 255, S}, {}, {0, 0, 0, 0, 255, S}, 0, {}, "JS 0"},
        {"JNS taken", 10, {199, 200}, {0, 0, 0, 0, 255, Z | C}, {}, {0, 0, 0, 0, 255, Z | C}, 200, {}, "JNS 200"},
        {"operand of an instruction at 255 comes from address 0", 255, {208, 42}, {}, {}, {42}, 1, {}, "MOV 42,R0"},
        {"jump at 255 takes its target from address 0", 255, {193, 7}, {}, {}, {}, 7, {}, "JMP 7"},
    });
}

// The shift count is taken modulo 32, not modulo 8: 32 leaves 129 as it is, 33 shifts by one to
// 258, kept as 2, and 8 pushes out all the bits and sets Z. The bit that RL 1 drops from 129 does
// not go into C.
TEST(TwoByteInstructions, ShiftsLogicAndCompare) {
    // CMP sets S when the register is greater than the operand and Z when they are equal, and
    // neither when it is smaller. C comes out as it went in, so it says nothing about the
    // comparison.
    runAll({
        {"RL 1 drops bit 7", 0, {200, 1}, {129}, {}, {2}, 2, {}, "RL 1,R0"},
        {"RL 8 gives 0 and Z", 0, {200, 8}, {129}, {}, {0, 0, 0, 0, 255, Z}, 2, {}, "RL 8,R0"},
        {"RL 32 is a shift by 0", 0, {200, 32}, {129, 0, 0, 0, 255, Z}, {}, {129}, 2, {}, "RL 32,R0"},
        {"RL 33 is a shift by 1", 0, {200, 33}, {129}, {}, {2}, 2, {}, "RL 33,R0"},
        {"RR 1", 0, {201, 1}, {129}, {}, {64}, 2, {}, "RR 1,R0"},
        {"RR 7", 0, {201, 7}, {255}, {}, {1}, 2, {}, "RR 7,R0"},
        {"AND keeps S and C", 0, {202, 15}, {240, 0, 0, 0, 255, S | C}, {}, {0, 0, 0, 0, 255, S | Z | C}, 2, {}, "AND 15,R0"},
        {"OR", 0, {203, 1}, {6, 0, 0, 0, 255, Z}, {}, {7}, 2, {}, "OR 1,R0"},
        {"XOR to zero", 0, {204, 85}, {85}, {}, {0, 0, 0, 0, 255, Z}, 2, {}, "XOR 85,R0"},
        {"CMP greater", 0, {207, 100}, {200, 0, 0, 0, 255, C}, {}, {200, 0, 0, 0, 255, S | C}, 2, {}, "CMP 100"},
        {"CMP equal", 0, {207, 100}, {100, 0, 0, 0, 255, S}, {}, {100, 0, 0, 0, 255, Z}, 2, {}, "CMP 100"},
        {"CMP smaller", 0, {207, 100}, {50, 0, 0, 0, 255, S | Z | C}, {}, {50, 0, 0, 0, 255, C}, 2, {}, "CMP 100"},
    });
}

// Moves can touch their own code: MOV (0),R2 at address 0 loads its own code byte 214, and MOV
// R3,(0) overwrites its own with 7. The latter starts with S set to show that the store leaves the
// flags alone.
TEST(TwoByteInstructions, MovesAndStores) {
    runAll({
        {"MOV n,R0", 0, {208, 5}, {}, {}, {5}, 2, {}, "MOV 5,R0"},
        {"MOV n,R3", 0, {211, 255}, {}, {}, {0, 0, 0, 255}, 2, {}, "MOV 255,R3"},
        {"MOV (n),R1", 0, {213, 100}, {}, {{100, 33}}, {0, 33}, 2, {}, "MOV (100),R1"},
        {"MOV (n),R2 reads its own code", 0, {214, 0}, {}, {}, {0, 0, 214}, 2, {}, "MOV (0),R2"},
        {"MOV R2,(n)", 0, {218, 200}, {0, 0, 9}, {}, {0, 0, 9}, 2, {{200, 9}}, "MOV R2,(200)"},
        {"MOV R3,(n) flags untouched", 0, {219, 0}, {0, 0, 0, 7, 255, S}, {}, {0, 0, 0, 7, 255, S}, 2, {{0, 7}}, "MOV R3,(0)"},
    });
}

// The first register named is the source and the second the destination. SUB takes the destination
// from the source and stores the result in the destination: with R0 = 10 and R1 = 20, SUB R0,R1
// leaves 10 - 20 = 246 in R1 and sets C.
TEST(OneByteInstructions, RegisterFamilies) {
    // ADD and SUB renew Z and C but keep S. A zero byte is not enough for Z after ADD: 128 + 128
    // leaves 0 with C only, while 0 + 0 sets Z.
    runAll({
        {"MOV R0,(R2)", 0, {34}, {10, 0, 30, 40}, {}, {10, 0, 30, 40}, 1, {{30, 10}}, "MOV R0,(R2)"},
        {"MOV R3,(R2)", 0, {46}, {0, 0, 30, 40}, {}, {0, 0, 30, 40}, 1, {{30, 40}}, "MOV R3,(R2)"},
        {"MOV R2,R1", 0, {9}, {0, 1, 2, 3}, {}, {0, 2, 2, 3}, 1, {}, "MOV R2,R1"},
        {"MOV (R3),R0", 0, {28}, {0, 0, 0, 50}, {{50, 99}}, {99, 0, 0, 50}, 1, {}, "MOV (R3),R0"},
        {"ADD R0,R1", 0, {65}, {10, 20}, {}, {10, 30}, 1, {}, "ADD R0,R1"},
        {"ADD R1,R0", 0, {68}, {10, 20}, {}, {30, 20}, 1, {}, "ADD R1,R0"},
        {"ADD 200+100 carries", 0, {65}, {200, 100, 0, 0, 255, S}, {}, {200, 44, 0, 0, 255, S | C}, 1, {}, "ADD R0,R1"},
        {"ADD 128+128: 0 with C and no Z", 0, {64}, {128}, {}, {0, 0, 0, 0, 255, C}, 1, {}, "ADD R0,R0"},
        {"ADD 0+0 sets Z", 0, {79}, {0, 0, 0, 0, 255, C}, {}, {0, 0, 0, 0, 255, Z}, 1, {}, "ADD R3,R3"},
        {"ADD clears a previous carry", 0, {65}, {10, 20, 0, 0, 255, C | Z}, {}, {10, 30}, 1, {}, "ADD R0,R1"},
        {"SUB R0,R1 borrows", 0, {97}, {10, 20}, {}, {10, 246, 0, 0, 255, C}, 1, {}, "SUB R0,R1"},
        {"SUB R2,R0", 0, {104}, {10, 0, 30, 0, 255, C}, {}, {20, 0, 30}, 1, {}, "SUB R2,R0"},
        {"SUB 5-5 sets Z", 0, {111}, {0, 0, 0, 5, 255, S | C}, {}, {0, 0, 0, 0, 255, S | Z}, 1, {}, "SUB R3,R3"},
        {"SUB 255-0", 0, {97}, {255, 0}, {}, {255, 255}, 1, {}, "SUB R0,R1"},
        {"CMP R1,R2 greater", 0, {54}, {0, 200, 100, 0, 255, C}, {}, {0, 200, 100, 0, 255, S | C}, 1, {}, "CMP R1,R2"},
        {"CMP R1,R2 smaller", 0, {54}, {0, 100, 200, 0, 255, S | Z}, {}, {0, 100, 200}, 1, {}, "CMP R1,R2"},
        {"CMP R2,R2 equal", 0, {58}, {0, 0, 7, 0, 255, S}, {}, {0, 0, 7, 0, 255, Z}, 1, {}, "CMP R2,R2"},
    });
}

// PUSH stores at SP and then lowers it; POP raises SP first and then reads. POP right after the
// start therefore moves SP from 255 to 0 and reads address 0, which here holds the POP's own code,
// 132.
TEST(OneByteInstructions, StackInvertClearIncDec) {
    // The flag rules differ from ADD's: INC 255 sets both Z and C, and INC and DEC clear an S that
    // was set, while INV keeps S and C. CLEAR leaves Z clear although the register becomes 0.
    runAll({
        {"PUSH after start writes 255", 0, {129}, {0, 9}, {}, {0, 9, 0, 0, 254, 0}, 1, {{255, 9}}, "PUSH R1"},
        {"PUSH with SP 0 wraps SP", 0, {128}, {5, 0, 0, 0, 0, 0}, {}, {5, 0, 0, 0, 255, 0}, 1, {{0, 5}}, "PUSH R0"},
        {"POP right after start reads address 0", 0, {132}, {}, {}, {132, 0, 0, 0, 0, 0}, 1, {}, "POP R0"},
        {"POP R3", 0, {135}, {0, 0, 0, 0, 200, 0}, {{201, 17}}, {0, 0, 0, 17, 201, 0}, 1, {}, "POP R3"},
        {"INV 255", 0, {136}, {255, 0, 0, 0, 255, S | C}, {}, {0, 0, 0, 0, 255, S | Z | C}, 1, {}, "INV R0"},
        {"INV 0", 0, {136}, {0, 0, 0, 0, 255, Z}, {}, {255}, 1, {}, "INV R0"},
        {"CLEAR clears every flag", 0, {142}, {0, 0, 9, 0, 255, S | Z | C}, {}, {0, 0, 0}, 1, {}, "CLEAR R2"},
        {"INC 255", 0, {179}, {0, 0, 0, 255, 255, S}, {}, {0, 0, 0, 0, 255, Z | C}, 1, {}, "INC R3"},
        {"INC 127", 0, {176}, {127, 0, 0, 0, 255, S | Z | C}, {}, {128}, 1, {}, "INC R0"},
        {"DEC 0", 0, {183}, {0, 0, 0, 0, 255, S}, {}, {0, 0, 0, 255, 255, C}, 1, {}, "DEC R3"},
        {"DEC 1", 0, {181}, {0, 1}, {}, {0, 0, 0, 0, 255, Z}, 1, {}, "DEC R1"},
    });
}

// The + forms use the address first and raise the register afterwards: MOV (R1+),R0 with R1 = 20
// reads address 20 and leaves 21. In the block move R0 wraps from 255 to 0 without setting Z or C.
TEST(OneByteInstructions, SingleInstructions) {
    // RET raises SP from 200 to 201 and goes on at exactly the 12 found there, which fits CALL
    // storing the address of the next instruction. IN (R1)->R0 loads a 0 without setting Z, unlike
    // IN (n),R0.
    runAll({
        {"MOV (R1+),R0", 0, {148}, {0, 20, 3, 4}, {{20, 77}}, {77, 21, 3, 4}, 1, {}, "MOV (R1+),R0"},
        {"MOV R0,(R2+) at 255 wraps R2", 0, {149}, {6, 0, 255, 0, 255, Z}, {}, {6, 0, 0, 0, 255, Z}, 1, {{255, 6}}, "MOV R0,(R2+)"},
        {"block move with R0++", 0, {150}, {255, 20, 30}, {{20, 11}}, {0, 21, 31}, 1, {{30, 11}}, "MOV(R1+),(R2+)  R0++"},
        {"AND R1,R0", 0, {156}, {12, 10}, {}, {8, 10}, 1, {}, "AND R1,R0"},
        {"OR R1,R0 zero", 0, {157}, {0, 0, 0, 0, 255, C}, {}, {0, 0, 0, 0, 255, Z | C}, 1, {}, "OR R1,R0"},
        {"XOR R1,R0", 0, {158}, {15, 255}, {}, {240, 255}, 1, {}, "XOR R1,R0"},
        {"MOV R0->PC", 0, {160}, {200}, {}, {200}, 200, {}, "MOV R0->PC"},
        {"MOV R0->SP", 0, {161}, {100}, {}, {100, 0, 0, 0, 100, 0}, 1, {}, "MOV R0->SP"},
        {"MOV R0->RI", 0, {162}, {1}, {}, {1}, 1, {}, "MOV R0->RI"},
        {"MOV R0->RE", 0, {163}, {1}, {}, {1}, 1, {}, "MOV R0->RE "},
        {"RET", 30, {168}, {0, 0, 0, 0, 200, 0}, {{201, 12}}, {0, 0, 0, 0, 201, 0}, 12, {}, "RET "},
        {"IN (R1)->R0 leaves Z", 0, {174}, {9, 3, 0, 0, 255, 0}, {}, {0, 3}, 1, {}, "IN (R1)->R0 "},
    });
}

TEST(OneByteInstructions, EnablesAndDisables) {
    auto cpu = std::make_unique<ProcessorState>();
    const std::uint8_t program[] = {164, 164, 166, 165, 167, 167};
    const int rsi[] = {1, 1, 3, 2, 0, 0};
    const char* texts[] = {"ENABLE I ", "ENABLE I ", "ENABLE E ", "DISABLE I ", "DISABLE E ", "DISABLE E "};
    std::copy(std::begin(program), std::end(program), cpu->memoria);
    for (int k = 0; k < 6; ++k) {
        CapturedOutput cap;
        ASSERT_EQ(zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep), 0);
        EXPECT_EQ(cap.all(), prefix(program[k], k) + texts[k]);
        EXPECT_EQ(cpu->xRSI, rsi[k]) << "after instruction " << k;
    }
}

// Each member of a family acts on the registers its code names: a = source,
// b = destination for the families of sixteen, r for the families of four.
TEST(OneByteInstructions, EveryFamilyMemberUsesItsRegisters) {
    // The code is 4 * a + b above the family's base, so 6 means a = 1, b = 2. The registers start
    // at 10, 20, 30 and 40, which makes a wrong source or destination visible; here R2 becomes 20
    // + 30 = 50.
    for (int code = 0; code < 16; ++code) {
        const int a = code / 4, b = code % 4;
        auto cpu = std::make_unique<ProcessorState>();
        for (int r = 0; r < 4; ++r) cpu->REG[r] = static_cast<std::uint8_t>(10 * (r + 1));
        cpu->memoria[0] = static_cast<std::uint8_t>(code + 64);  // ADD Ra,Rb
        CapturedOutput cap;
        zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep);
        // With a equal to b the register is added to itself. The largest sum is 80, so no carry
        // comes into play.
        const int expected = (a == b) ? 20 * (a + 1) : 10 * (a + 1) + 10 * (b + 1);
        EXPECT_EQ(cpu->REG[b], expected) << "ADD code " << code + 64;
        for (int r = 0; r < 4; ++r)
            if (r != b) {
                EXPECT_EQ(cpu->REG[r], 10 * (r + 1)) << "ADD code " << code + 64;
            }
        char text[16];
        std::snprintf(text, sizeof text, "ADD R%d,R%d", a, b);
        EXPECT_EQ(cap.all(), prefix(code + 64, 0) + text);
    }
    for (int r = 0; r < 4; ++r) {
        auto cpu = std::make_unique<ProcessorState>();
        cpu->memoria[0] = static_cast<std::uint8_t>(180 + r);  // DEC Rr
        cpu->REG[r] = 5;
        CapturedOutput cap;
        zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep);
        // The other registers start at 0, so lowering the wrong one would show as 255.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(cpu->REG[k], k == r ? 4 : 0) << "DEC R" << r;
    }
}

// STOP returns 160, apart from the 0 of an executed instruction and the -1 of an unknown code. PC
// stays on the STOP instead of moving past it, and not even the trace prefix is written.
TEST(Cycle, StopIsNotTracedAndChangesOnlyOp) {
    auto cpu = std::make_unique<ProcessorState>();
    cpu->memoria[7] = 170;
    cpu->xPC = 7;
    CapturedOutput cap;
    EXPECT_EQ(zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep), 160);
    EXPECT_EQ(cap.all(), "");
    EXPECT_EQ(cpu->xPC, 7);
    EXPECT_EQ(cpu->op, 170);
}

// An unknown code still moves PC and writes its trace before the -1. The length depends on the
// code: up to 191 it takes one byte, from 192 on two, so 255 at address 255 ends at 257, wrapped
// to 1.
TEST(Cycle, CodesThatAreNoInstruction) {
    runAll({
        {"one-byte gap code 80", 0, {80}, {}, {}, {}, 1, {}, "No implementada\n", -1},
        {"one-byte gap code 159", 4, {159}, {}, {}, {}, 5, {}, "No implementada\n", -1},
        {"codes 184 to 191 consume only the code byte", 9, {184, 208}, {}, {}, {}, 10, {}, "No implementada\n", -1},
        {"code 191", 9, {191, 208}, {}, {}, {}, 10, {}, "No implementada\n", -1},
        {"two-byte gap code 221 consumes its operand", 10, {221, 99}, {}, {}, {}, 12, {}, "No implementada\n", -1},
        {"code 255 at 255", 255, {255}, {}, {}, {}, 1, {}, "No implementada\n", -1},
    });
    // Run once more by hand because runCase does not look at op2: the operand of an unknown
    // two-byte code is fetched, not just skipped.
    auto cpu = std::make_unique<ProcessorState>();
    cpu->memoria[10] = 221;
    cpu->memoria[11] = 99;
    cpu->xPC = 10;
    CapturedOutput cap;
    zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep);
    EXPECT_EQ(cpu->op2, 99);
}

// The totals read after runAll belong to its last case, so each of these tables holds a single
// row. For WAIT 0 only the total is checked, which leaves open whether the sleep function is
// called with 0.
TEST(Cycle, WaitAndNopPause) {
    runAll({{"WAIT 200", 0, {220, 200}, {}, {}, {}, 2, {}, "WAIT 200"}});
    EXPECT_EQ(sleepCalls, 1);
    EXPECT_EQ(sleptMs, 200);
    runAll({{"WAIT 0", 0, {220, 0}, {}, {}, {}, 2, {}, "WAIT 0"}});
    EXPECT_EQ(sleptMs, 0);
    runAll({{"NOP", 0, {169}, {}, {}, {}, 1, {}, "NOP "}});
    EXPECT_EQ(sleepCalls, 1);
    EXPECT_EQ(sleptMs, 1);
}

// The instructions depend on one another, and a single capture gathers the five traces, so the
// final text also checks that PC moves by two each time.
TEST(Ports, InAndOutThroughTheOperandAndR1) {
    auto cpu = std::make_unique<ProcessorState>();
    // OUT R0,(2); IN (2),R0 with port 2 = 0; MOV 5,R0; OUT R0,(2); IN (2),R0
    const std::uint8_t program[] = {206, 2, 205, 2, 208, 5, 206, 2, 205, 2};
    std::copy(std::begin(program), std::end(program), cpu->memoria);
    CapturedOutput cap;
    zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep);
    EXPECT_EQ(cpu->testPort, 1);
    EXPECT_EQ(cpu->xRS, 0);
    zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep);
    EXPECT_EQ(cpu->xRS, Z) << "IN (n),R0 applies the zero rule";
    zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep);
    // Cleared by hand because the first OUT has set it already; otherwise the check after the
    // second OUT would prove nothing.
    cpu->testPort = 0;
    zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep);
    EXPECT_EQ(cpu->puertos[2], 5);
    EXPECT_EQ(cpu->testPort, 1);
    zorvi::simulator::exeOperacion(*cpu, cap.out, recordSleep);
    EXPECT_EQ(cpu->REG[0], 5);
    EXPECT_EQ(cpu->xRS, 0);
    EXPECT_EQ(cap.all(), prefix(206, 0) + "OUT R0,(2)" + prefix(205, 2) + "IN (2),R0" + prefix(208, 4) + "MOV 5,R0" +
                             prefix(206, 6) + "OUT R0,(2)" + prefix(205, 8) + "IN (2),R0");
}

// Port 4 already holds 0, so the mark stands for a write, not for a changed value.
TEST(Ports, WritingTheSameValueStillMarksThePort) {
    ProcessorState cpu;
    zorvi::simulator::exeOUT(cpu, 4, 0);
    EXPECT_EQ(cpu.testPort, 1);
}

// Ports 0 to 9 exist. Beyond them a read gives 0, and a write is dropped without setting testPort.
// The ports are filled with 1 to 10, so a read that strayed into one of them would not return 0.
TEST(Ports, NumbersTenAndAboveHaveNoPort) {
    ProcessorState cpu;
    for (int p = 0; p < 10; ++p) cpu.puertos[p] = static_cast<std::uint8_t>(p + 1);
    for (int p : {10, 11, 128, 255}) {
        EXPECT_EQ(zorvi::simulator::exeIN(cpu, static_cast<std::uint8_t>(p)), 0) << p;
        zorvi::simulator::exeOUT(cpu, static_cast<std::uint8_t>(p), 99);
        EXPECT_EQ(cpu.testPort, 0) << p;
    }
    EXPECT_EQ(zorvi::simulator::exeIN(cpu, 9), 10);
    for (int p = 0; p < 10; ++p) EXPECT_EQ(cpu.puertos[p], p + 1);
    // OUT R0->(R1) with R1 = 10 touches nothing either.
    cpu.memoria[0] = 175;
    cpu.REG[0] = 7;
    // Code 175 takes the port number from R1, so the limit has to hold for a number known only at
    // run time too.
    cpu.REG[1] = 10;
    CapturedOutput cap;
    zorvi::simulator::exeOperacion(cpu, cap.out, recordSleep);
    EXPECT_EQ(cpu.testPort, 0);
    EXPECT_EQ(cap.all(), prefix(175, 0) + "OUT R0->(R1) ");
}

// The image bytes run from 1 to 251 and are never 0, so a 0 in memory is a byte that was not
// loaded. Address 255 must stay 0 even though image[255] is 5.
TEST(Image, LoadsAtMost255Bytes) {
    std::uint8_t image[300];
    for (int k = 0; k < 300; ++k) image[k] = static_cast<std::uint8_t>(k % 251 + 1);
    ProcessorState full;
    zorvi::simulator::loadImage(full, image, 300);
    for (int a = 0; a < 255; ++a) EXPECT_EQ(full.memoria[a], image[a]);
    EXPECT_EQ(full.memoria[255], 0);
    ProcessorState small;
    zorvi::simulator::loadImage(small, image, 10);
    for (int a = 0; a < 256; ++a) EXPECT_EQ(small.memoria[a], a < 10 ? image[a] : 0) << a;
    // An empty image may come without any bytes at all.
    ProcessorState empty;
    zorvi::loadImage(empty, nullptr, 0);
    for (int a = 0; a < 256; ++a) EXPECT_EQ(empty.memoria[a], 0) << a;
}

}  // namespace

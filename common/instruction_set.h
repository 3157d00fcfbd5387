// The ZORVI instruction set, defined once. Every program and tool derives
// what it knows of the codes from this table: the assembler looks templates
// up in it, the simulator takes its decoding and trace texts from it, the
// disassembler writes its lines and finds its jump targets with it, and the
// reference documentation is generated from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorvi {

// What the operand byte of a two-byte instruction means.
enum class OperandKind : std::uint8_t {
    kNone,           // one-byte instruction
    kValue,          // a value: MOV N,Rr, AND N, OR N, XOR N, CMP N
    kMemoryAddress,  // a memory address: MOV (N),Rr and MOV Rr,(N)
    kPort,           // a port number: IN N, OUT N
    kCodeAddress,    // where execution goes: CALL and the jumps
    kShiftCount,     // RL N, RR N
    kMilliseconds,   // WAIT N
};

// One row of the instruction set.
struct InstructionRow {
    std::uint8_t code;
    // The instruction as a normalised source line writes it (upper case, one
    // space after the mnemonic, no space around the comma), N where the
    // operand byte goes.
    const char* sourceTemplate;
    // What the simulator's trace prints after the address; '%' is where the
    // operand's decimal value goes. STOP is never traced.
    const char* traceText;
    OperandKind operand;
};

// The 168 instructions in code order.
inline constexpr InstructionRow kInstructionRows[] = {
    {0, "MOV R0,R0", "MOV R0,R0", OperandKind::kNone},
    {1, "MOV R0,R1", "MOV R0,R1", OperandKind::kNone},
    {2, "MOV R0,R2", "MOV R0,R2", OperandKind::kNone},
    {3, "MOV R0,R3", "MOV R0,R3", OperandKind::kNone},
    {4, "MOV R1,R0", "MOV R1,R0", OperandKind::kNone},
    {5, "MOV R1,R1", "MOV R1,R1", OperandKind::kNone},
    {6, "MOV R1,R2", "MOV R1,R2", OperandKind::kNone},
    {7, "MOV R1,R3", "MOV R1,R3", OperandKind::kNone},
    {8, "MOV R2,R0", "MOV R2,R0", OperandKind::kNone},
    {9, "MOV R2,R1", "MOV R2,R1", OperandKind::kNone},
    {10, "MOV R2,R2", "MOV R2,R2", OperandKind::kNone},
    {11, "MOV R2,R3", "MOV R2,R3", OperandKind::kNone},
    {12, "MOV R3,R0", "MOV R3,R0", OperandKind::kNone},
    {13, "MOV R3,R1", "MOV R3,R1", OperandKind::kNone},
    {14, "MOV R3,R2", "MOV R3,R2", OperandKind::kNone},
    {15, "MOV R3,R3", "MOV R3,R3", OperandKind::kNone},
    {16, "MOV (R0),R0", "MOV (R0),R0", OperandKind::kNone},
    {17, "MOV (R0),R1", "MOV (R0),R1", OperandKind::kNone},
    {18, "MOV (R0),R2", "MOV (R0),R2", OperandKind::kNone},
    {19, "MOV (R0),R3", "MOV (R0),R3", OperandKind::kNone},
    {20, "MOV (R1),R0", "MOV (R1),R0", OperandKind::kNone},
    {21, "MOV (R1),R1", "MOV (R1),R1", OperandKind::kNone},
    {22, "MOV (R1),R2", "MOV (R1),R2", OperandKind::kNone},
    {23, "MOV (R1),R3", "MOV (R1),R3", OperandKind::kNone},
    {24, "MOV (R2),R0", "MOV (R2),R0", OperandKind::kNone},
    {25, "MOV (R2),R1", "MOV (R2),R1", OperandKind::kNone},
    {26, "MOV (R2),R2", "MOV (R2),R2", OperandKind::kNone},
    {27, "MOV (R2),R3", "MOV (R2),R3", OperandKind::kNone},
    {28, "MOV (R3),R0", "MOV (R3),R0", OperandKind::kNone},
    {29, "MOV (R3),R1", "MOV (R3),R1", OperandKind::kNone},
    {30, "MOV (R3),R2", "MOV (R3),R2", OperandKind::kNone},
    {31, "MOV (R3),R3", "MOV (R3),R3", OperandKind::kNone},
    {32, "MOV R0,(R0)", "MOV R0,(R0)", OperandKind::kNone},
    {33, "MOV R0,(R1)", "MOV R0,(R1)", OperandKind::kNone},
    {34, "MOV R0,(R2)", "MOV R0,(R2)", OperandKind::kNone},
    {35, "MOV R0,(R3)", "MOV R0,(R3)", OperandKind::kNone},
    {36, "MOV R1,(R0)", "MOV R1,(R0)", OperandKind::kNone},
    {37, "MOV R1,(R1)", "MOV R1,(R1)", OperandKind::kNone},
    {38, "MOV R1,(R2)", "MOV R1,(R2)", OperandKind::kNone},
    {39, "MOV R1,(R3)", "MOV R1,(R3)", OperandKind::kNone},
    {40, "MOV R2,(R0)", "MOV R2,(R0)", OperandKind::kNone},
    {41, "MOV R2,(R1)", "MOV R2,(R1)", OperandKind::kNone},
    {42, "MOV R2,(R2)", "MOV R2,(R2)", OperandKind::kNone},
    {43, "MOV R2,(R3)", "MOV R2,(R3)", OperandKind::kNone},
    {44, "MOV R3,(R0)", "MOV R3,(R0)", OperandKind::kNone},
    {45, "MOV R3,(R1)", "MOV R3,(R1)", OperandKind::kNone},
    {46, "MOV R3,(R2)", "MOV R3,(R2)", OperandKind::kNone},
    {47, "MOV R3,(R3)", "MOV R3,(R3)", OperandKind::kNone},
    {48, "CMP R0,R0", "CMP R0,R0", OperandKind::kNone},
    {49, "CMP R0,R1", "CMP R0,R1", OperandKind::kNone},
    {50, "CMP R0,R2", "CMP R0,R2", OperandKind::kNone},
    {51, "CMP R0,R3", "CMP R0,R3", OperandKind::kNone},
    {52, "CMP R1,R0", "CMP R1,R0", OperandKind::kNone},
    {53, "CMP R1,R1", "CMP R1,R1", OperandKind::kNone},
    {54, "CMP R1,R2", "CMP R1,R2", OperandKind::kNone},
    {55, "CMP R1,R3", "CMP R1,R3", OperandKind::kNone},
    {56, "CMP R2,R0", "CMP R2,R0", OperandKind::kNone},
    {57, "CMP R2,R1", "CMP R2,R1", OperandKind::kNone},
    {58, "CMP R2,R2", "CMP R2,R2", OperandKind::kNone},
    {59, "CMP R2,R3", "CMP R2,R3", OperandKind::kNone},
    {60, "CMP R3,R0", "CMP R3,R0", OperandKind::kNone},
    {61, "CMP R3,R1", "CMP R3,R1", OperandKind::kNone},
    {62, "CMP R3,R2", "CMP R3,R2", OperandKind::kNone},
    {63, "CMP R3,R3", "CMP R3,R3", OperandKind::kNone},
    {64, "ADD R0,R0", "ADD R0,R0", OperandKind::kNone},
    {65, "ADD R0,R1", "ADD R0,R1", OperandKind::kNone},
    {66, "ADD R0,R2", "ADD R0,R2", OperandKind::kNone},
    {67, "ADD R0,R3", "ADD R0,R3", OperandKind::kNone},
    {68, "ADD R1,R0", "ADD R1,R0", OperandKind::kNone},
    {69, "ADD R1,R1", "ADD R1,R1", OperandKind::kNone},
    {70, "ADD R1,R2", "ADD R1,R2", OperandKind::kNone},
    {71, "ADD R1,R3", "ADD R1,R3", OperandKind::kNone},
    {72, "ADD R2,R0", "ADD R2,R0", OperandKind::kNone},
    {73, "ADD R2,R1", "ADD R2,R1", OperandKind::kNone},
    {74, "ADD R2,R2", "ADD R2,R2", OperandKind::kNone},
    {75, "ADD R2,R3", "ADD R2,R3", OperandKind::kNone},
    {76, "ADD R3,R0", "ADD R3,R0", OperandKind::kNone},
    {77, "ADD R3,R1", "ADD R3,R1", OperandKind::kNone},
    {78, "ADD R3,R2", "ADD R3,R2", OperandKind::kNone},
    {79, "ADD R3,R3", "ADD R3,R3", OperandKind::kNone},
    {96, "SUB R0,R0", "SUB R0,R0", OperandKind::kNone},
    {97, "SUB R0,R1", "SUB R0,R1", OperandKind::kNone},
    {98, "SUB R0,R2", "SUB R0,R2", OperandKind::kNone},
    {99, "SUB R0,R3", "SUB R0,R3", OperandKind::kNone},
    {100, "SUB R1,R0", "SUB R1,R0", OperandKind::kNone},
    {101, "SUB R1,R1", "SUB R1,R1", OperandKind::kNone},
    {102, "SUB R1,R2", "SUB R1,R2", OperandKind::kNone},
    {103, "SUB R1,R3", "SUB R1,R3", OperandKind::kNone},
    {104, "SUB R2,R0", "SUB R2,R0", OperandKind::kNone},
    {105, "SUB R2,R1", "SUB R2,R1", OperandKind::kNone},
    {106, "SUB R2,R2", "SUB R2,R2", OperandKind::kNone},
    {107, "SUB R2,R3", "SUB R2,R3", OperandKind::kNone},
    {108, "SUB R3,R0", "SUB R3,R0", OperandKind::kNone},
    {109, "SUB R3,R1", "SUB R3,R1", OperandKind::kNone},
    {110, "SUB R3,R2", "SUB R3,R2", OperandKind::kNone},
    {111, "SUB R3,R3", "SUB R3,R3", OperandKind::kNone},
    {128, "PUSH R0", "PUSH R0", OperandKind::kNone},
    {129, "PUSH R1", "PUSH R1", OperandKind::kNone},
    {130, "PUSH R2", "PUSH R2", OperandKind::kNone},
    {131, "PUSH R3", "PUSH R3", OperandKind::kNone},
    {132, "POP R0", "POP R0", OperandKind::kNone},
    {133, "POP R1", "POP R1", OperandKind::kNone},
    {134, "POP R2", "POP R2", OperandKind::kNone},
    {135, "POP R3", "POP R3", OperandKind::kNone},
    {136, "INV R0", "INV R0", OperandKind::kNone},
    {137, "INV R1", "INV R1", OperandKind::kNone},
    {138, "INV R2", "INV R2", OperandKind::kNone},
    {139, "INV R3", "INV R3", OperandKind::kNone},
    {140, "CLEAR R0", "CLEAR R0", OperandKind::kNone},
    {141, "CLEAR R1", "CLEAR R1", OperandKind::kNone},
    {142, "CLEAR R2", "CLEAR R2", OperandKind::kNone},
    {143, "CLEAR R3", "CLEAR R3", OperandKind::kNone},
    {148, "MOV (R1+),R0", "MOV (R1+),R0", OperandKind::kNone},
    {149, "MOV R0,(R2+)", "MOV R0,(R2+)", OperandKind::kNone},
    {150, "MOV (R1+),(R2+)", "MOV(R1+),(R2+)  R0++", OperandKind::kNone},
    {156, "AND R1,R0", "AND R1,R0", OperandKind::kNone},
    {157, "OR R1,R0", "OR R1,R0", OperandKind::kNone},
    {158, "XOR R1,R0", "XOR R1,R0", OperandKind::kNone},
    {160, "MOV R0,PC", "MOV R0->PC", OperandKind::kNone},
    {161, "MOV R0,SP", "MOV R0->SP", OperandKind::kNone},
    {162, "MOV R0,RI", "MOV R0->RI", OperandKind::kNone},
    {163, "MOV R0,RE", "MOV R0->RE ", OperandKind::kNone},
    {164, "ENABLE I", "ENABLE I ", OperandKind::kNone},
    {165, "DISABLE I", "DISABLE I ", OperandKind::kNone},
    {166, "ENABLE E", "ENABLE E ", OperandKind::kNone},
    {167, "DISABLE E", "DISABLE E ", OperandKind::kNone},
    {168, "RET", "RET ", OperandKind::kNone},
    {169, "NOP", "NOP ", OperandKind::kNone},
    {170, "STOP", "", OperandKind::kNone},
    {174, "IN (R1),R0", "IN (R1)->R0 ", OperandKind::kNone},
    {175, "OUT R0,(R1)", "OUT R0->(R1) ", OperandKind::kNone},
    {176, "INC R0", "INC R0", OperandKind::kNone},
    {177, "INC R1", "INC R1", OperandKind::kNone},
    {178, "INC R2", "INC R2", OperandKind::kNone},
    {179, "INC R3", "INC R3", OperandKind::kNone},
    {180, "DEC R0", "DEC R0", OperandKind::kNone},
    {181, "DEC R1", "DEC R1", OperandKind::kNone},
    {182, "DEC R2", "DEC R2", OperandKind::kNone},
    {183, "DEC R3", "DEC R3", OperandKind::kNone},
    {192, "CALL N", "CALL %", OperandKind::kCodeAddress},
    {193, "JMP N", "JMP %", OperandKind::kCodeAddress},
    {194, "JZ N", "JZ %", OperandKind::kCodeAddress},
    {195, "JNZ N", "JNZ %", OperandKind::kCodeAddress},
    {196, "JC N", "JC %", OperandKind::kCodeAddress},
    {197, "JNC N", "JNC %", OperandKind::kCodeAddress},
    {198, "JS N", "JS %", OperandKind::kCodeAddress},
    {199, "JNS N", "JNS %", OperandKind::kCodeAddress},
    {200, "RL N", "RL %,R0", OperandKind::kShiftCount},
    {201, "RR N", "RR %,R0", OperandKind::kShiftCount},
    {202, "AND N", "AND %,R0", OperandKind::kValue},
    {203, "OR N", "OR %,R0", OperandKind::kValue},
    {204, "XOR N", "XOR %,R0", OperandKind::kValue},
    {205, "IN N", "IN (%),R0", OperandKind::kPort},
    {206, "OUT N", "OUT R0,(%)", OperandKind::kPort},
    {207, "CMP N", "CMP %", OperandKind::kValue},
    {208, "MOV N,R0", "MOV %,R0", OperandKind::kValue},
    {209, "MOV N,R1", "MOV %,R1", OperandKind::kValue},
    {210, "MOV N,R2", "MOV %,R2", OperandKind::kValue},
    {211, "MOV N,R3", "MOV %,R3", OperandKind::kValue},
    {212, "MOV (N),R0", "MOV (%),R0", OperandKind::kMemoryAddress},
    {213, "MOV (N),R1", "MOV (%),R1", OperandKind::kMemoryAddress},
    {214, "MOV (N),R2", "MOV (%),R2", OperandKind::kMemoryAddress},
    {215, "MOV (N),R3", "MOV (%),R3", OperandKind::kMemoryAddress},
    {216, "MOV R0,(N)", "MOV R0,(%)", OperandKind::kMemoryAddress},
    {217, "MOV R1,(N)", "MOV R1,(%)", OperandKind::kMemoryAddress},
    {218, "MOV R2,(N)", "MOV R2,(%)", OperandKind::kMemoryAddress},
    {219, "MOV R3,(N)", "MOV R3,(%)", OperandKind::kMemoryAddress},
    {220, "WAIT N", "WAIT %", OperandKind::kMilliseconds},
};

inline constexpr std::size_t kInstructionCount = sizeof kInstructionRows / sizeof kInstructionRows[0];

// Codes from this one on are followed by an operand byte; the processor
// fetches one for every such code, instruction or not.
inline constexpr unsigned kFirstTwoByteCode = 192;
inline constexpr std::uint8_t kCodeStop = 170;
// CALL and RET, which front ends follow to step over a call or finish one.
inline constexpr std::uint8_t kCodeCall = 192;
inline constexpr std::uint8_t kCodeRet = 168;
// Returned for the END directive by the template lookups; never a machine code.
inline constexpr int kCodeEnd = 999;

// Everything about one of the 256 code bytes.
struct CodeInfo {
    bool isInstruction = false;
    std::uint8_t size = 1;  // bytes fetched for the code: 1 below kFirstTwoByteCode, else 2
    const char* sourceTemplate = nullptr;  // nullptr when the code is no instruction
    const char* traceText = nullptr;       // nullptr when the code is no instruction
    OperandKind operand = OperandKind::kNone;
    bool operandIsCodeAddress = false;  // CALL and the jumps
};

constexpr std::array<CodeInfo, 256> makeCodeTable() {
    std::array<CodeInfo, 256> table{};
    for (unsigned code = 0; code < 256; ++code) table[code].size = code < kFirstTwoByteCode ? 1 : 2;
    for (const InstructionRow& row : kInstructionRows) {
        CodeInfo& info = table[row.code];
        info.isInstruction = true;
        info.sourceTemplate = row.sourceTemplate;
        info.traceText = row.traceText;
        info.operand = row.operand;
        info.operandIsCodeAddress = row.operand == OperandKind::kCodeAddress;
    }
    return table;
}

// Indexed by code byte.
inline constexpr std::array<CodeInfo, 256> kCodeTable = makeCodeTable();

constexpr const CodeInfo& codeInfo(std::uint8_t code) { return kCodeTable[code]; }

// Looks up a normalised mnemonic text (exact bytes, no folding) among the
// one-byte templates. Returns the code (0 to 183), kCodeEnd for "END", or -1.
int buscarCode1(const char* trozo1);
// The same among the two-byte templates: 192 to 220, kCodeEnd for "END", or -1.
int buscarCode2(const char* trozo1);

}  // namespace zorvi

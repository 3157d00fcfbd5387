// The instruction table, in list order. This is the only definition of the
// processor's vocabulary; see instruction_table.h.
#include "instruction_table.h"

#include <cstdlib>
#include <cstring>

namespace zorvi {

// Within the register groups the code follows from the operands: MOV R2,R1 is 4 * 2 + 1 = 9, ADD
// puts 64 on top of that sum and SUB 96. Codes 80 to 95 and 112 to 127 have no pair, so a place in
// the list is not a code: "SUB R0,R0" is pair 80, element 160, yet code 96. A new pair has to
// stand before "1000"/"#", where the walks stop, and needs kCodigoNSize raised by 2.
const char* const codigoN[kCodigoNSize] = {
    "0", "MOV R0,R0",
    "1", "MOV R0,R1",
    "2", "MOV R0,R2",
    "3", "MOV R0,R3",
    "4", "MOV R1,R0",
    "5", "MOV R1,R1",
    "6", "MOV R1,R2",
    "7", "MOV R1,R3",
    "8", "MOV R2,R0",
    "9", "MOV R2,R1",
    "10", "MOV R2,R2",
    "11", "MOV R2,R3",
    "12", "MOV R3,R0",
    "13", "MOV R3,R1",
    "14", "MOV R3,R2",
    "15", "MOV R3,R3",
    "16", "MOV (R0),R0",
    "17", "MOV (R0),R1",
    "18", "MOV (R0),R2",
    "19", "MOV (R0),R3",
    "20", "MOV (R1),R0",
    "21", "MOV (R1),R1",
    "22", "MOV (R1),R2",
    "23", "MOV (R1),R3",
    "24", "MOV (R2),R0",
    "25", "MOV (R2),R1",
    "26", "MOV (R2),R2",
    "27", "MOV (R2),R3",
    "28", "MOV (R3),R0",
    "29", "MOV (R3),R1",
    "30", "MOV (R3),R2",
    "31", "MOV (R3),R3",
    "32", "MOV R0,(R0)",
    "33", "MOV R0,(R1)",
    "34", "MOV R0,(R2)",
    "35", "MOV R0,(R3)",
    "36", "MOV R1,(R0)",
    "37", "MOV R1,(R1)",
    "38", "MOV R1,(R2)",
    "39", "MOV R1,(R3)",
    "40", "MOV R2,(R0)",
    "41", "MOV R2,(R1)",
    "42", "MOV R2,(R2)",
    "43", "MOV R2,(R3)",
    "44", "MOV R3,(R0)",
    "45", "MOV R3,(R1)",
    "46", "MOV R3,(R2)",
    "47", "MOV R3,(R3)",
    "48", "CMP R0,R0",
    "49", "CMP R0,R1",
    "50", "CMP R0,R2",
    "51", "CMP R0,R3",
    "52", "CMP R1,R0",
    "53", "CMP R1,R1",
    "54", "CMP R1,R2",
    "55", "CMP R1,R3",
    "56", "CMP R2,R0",
    "57", "CMP R2,R1",
    "58", "CMP R2,R2",
    "59", "CMP R2,R3",
    "60", "CMP R3,R0",
    "61", "CMP R3,R1",
    "62", "CMP R3,R2",
    "63", "CMP R3,R3",
    "64", "ADD R0,R0",
    "65", "ADD R0,R1",
    "66", "ADD R0,R2",
    "67", "ADD R0,R3",
    "68", "ADD R1,R0",
    "69", "ADD R1,R1",
    "70", "ADD R1,R2",
    "71", "ADD R1,R3",
    "72", "ADD R2,R0",
    "73", "ADD R2,R1",
    "74", "ADD R2,R2",
    "75", "ADD R2,R3",
    "76", "ADD R3,R0",
    "77", "ADD R3,R1",
    "78", "ADD R3,R2",
    "79", "ADD R3,R3",
    "96", "SUB R0,R0",
    "97", "SUB R0,R1",
    "98", "SUB R0,R2",
    "99", "SUB R0,R3",
    "100", "SUB R1,R0",
    "101", "SUB R1,R1",
    "102", "SUB R1,R2",
    "103", "SUB R1,R3",
    "104", "SUB R2,R0",
    "105", "SUB R2,R1",
    "106", "SUB R2,R2",
    "107", "SUB R2,R3",
    "108", "SUB R3,R0",
    "109", "SUB R3,R1",
    "110", "SUB R3,R2",
    "111", "SUB R3,R3",
    "128", "PUSH R0",
    "129", "PUSH R1",
    "130", "PUSH R2",
    "131", "PUSH R3",
    "132", "POP R0",
    "133", "POP R1",
    "134", "POP R2",
    "135", "POP R3",
    "136", "INV R0",
    "137", "INV R1",
    "138", "INV R2",
    "139", "INV R3",
    "140", "CLEAR R0",
    "141", "CLEAR R1",
    "142", "CLEAR R2",
    "143", "CLEAR R3",
    "148", "MOV (R1+),R0",
    "149", "MOV R0,(R2+)",
    "150", "MOV (R1+),(R2+)",
    "156", "AND R1,R0",
    "157", "OR R1,R0",
    "158", "XOR R1,R0",
    "160", "MOV R0,PC",
    "161", "MOV R0,SP",
    "162", "MOV R0,RI",
    "163", "MOV R0,RE",
    "164", "ENABLE I",
    "165", "DISABLE I",
    "166", "ENABLE E",
    "167", "DISABLE E",
    "168", "RET",
    "169", "NOP",
    "170", "STOP",
    "174", "IN (R1),R0",
    "175", "OUT R0,(R1)",
    "176", "INC R0",
    "177", "INC R1",
    "178", "INC R2",
    "179", "INC R3",
    "180", "DEC R0",
    "181", "DEC R1",
    "182", "DEC R2",
    "183", "DEC R3",
    "999", "END",
    "1000", "#",
};

// These codes have no gap, so pair k holds code 192 + k: "MOV (N),R0" is pair 20 and code 212. The
// N is compared as a plain letter: "JMP N" is found and "JMP 12" is not, so the operand must
// already be replaced by N in the text looked up.
const char* const codigoN2[kCodigoN2Size] = {
    "192", "CALL N",
    "193", "JMP N",
    "194", "JZ N",
    "195", "JNZ N",
    "196", "JC N",
    "197", "JNC N",
    "198", "JS N",
    "199", "JNS N",
    "200", "RL N",
    "201", "RR N",
    "202", "AND N",
    "203", "OR N",
    "204", "XOR N",
    "205", "IN N",
    "206", "OUT N",
    "207", "CMP N",
    "208", "MOV N,R0",
    "209", "MOV N,R1",
    "210", "MOV N,R2",
    "211", "MOV N,R3",
    "212", "MOV (N),R0",
    "213", "MOV (N),R1",
    "214", "MOV (N),R2",
    "215", "MOV (N),R3",
    "216", "MOV R0,(N)",
    "217", "MOV R1,(N)",
    "218", "MOV R2,(N)",
    "219", "MOV R3,(N)",
    "220", "WAIT N",
    "999", "END",
    "1000", "#",
};

namespace {

// Shared walk of both lookups by text. The list-end test comes before the
// comparison, so "#" itself is never found; the index bound is a second stop.
int lookupByTemplate(const char* const* list, int listSize, const char* text) {
    // The template is read at i + 1, so that index has to stay inside the list. In codigoN2 the
    // last pair starts at i = 60, and 61 < 62 still holds.
    for (int i = 0; i <= 999 && i + 1 < listSize; i += 2) {
        if (std::strcmp(list[i + 1], "#") == 0) return -1;
        // Code 0 is a real result, for "MOV R0,R0", so a caller must test for a negative number to
        // see a miss, not for zero.
        if (std::strcmp(list[i + 1], text) == 0) return std::atoi(list[i]);
    }
    return -1;
}

}  // namespace

// "END" stands in both lists, so this lookup and buscarCode2 both return 999 for it.
int buscarCode1(const char* trozo1) { return lookupByTemplate(codigoN, kCodigoNSize, trozo1); }

int buscarCode2(const char* trozo1) { return lookupByTemplate(codigoN2, kCodigoN2Size, trozo1); }

// Pairs are tried in list order. In codigoN, code 80 runs on to the closing pair and gives
// nullptr, and so does 200, which stands only in codigoN2.
const char* templateForCode(const char* const* list, int listSize, int code) {
    for (int i = 0; i <= 998 && i + 1 < listSize; i += 2) {
        // Tested before the code is compared, so 1000 gives nullptr and not "#".
        if (std::strcmp(list[i + 1], "#") == 0) return nullptr;
        if (std::atoi(list[i]) == code) return list[i + 1];
    }
    return nullptr;
}

}  // namespace zorvi

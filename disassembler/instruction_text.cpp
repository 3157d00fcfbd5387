#include "instruction_text.h"

#include <cstdio>

#include "instruction_table.h"

namespace zorvi {

const char* const codigoSalto[kCodigoSaltoSize] = {
    "192", "CALL N",
    "193", "JMP N",
    "194", "JZ N",
    "195", "JNZ N",
    "196", "JC N",
    "197", "JNC N",
    "198", "JS N",
    "199", "JNS N",
    "999", "END",
    "1000", "#",
};

bool buscaSalto(int code) {
    return templateForCode(codigoSalto, kCodigoSaltoSize, code) != nullptr;
}

const char* buscaN1(int code) {
    return templateForCode(codigoN, kCodigoNSize, code);
}

const char* buscaN2(int code) {
    return templateForCode(codigoN2, kCodigoN2Size, code);
}

namespace {

// A template marks its operand either as " N" or as "(N)"; the first form
// takes a space and three digits, the second three digits in parentheses.
void fillOperand(char* line, char* operandText, std::size_t textSize, unsigned operand) {
    if (changeSrt(line, " N", operandText)) return;
    std::snprintf(operandText, textSize, "(%03u)", operand);
    changeSrt(line, "(N)", operandText);
}

}  // namespace

int formatInstruction(DisassemblerState& st, int a) {
    const unsigned address = static_cast<unsigned>(a) % kImageSize;
    const unsigned code = st.codigo[address];
    const unsigned operand = st.codigo[(address + 1) % kImageSize];

    if (const char* templ = buscaN1(static_cast<int>(code))) {
        std::snprintf(st.lineaE, sizeof st.lineaE, "%03u  %03u   \t%s", address, code, templ);
        std::snprintf(st.lineaEe, sizeof st.lineaEe, "        %s", templ);
        return 1;
    }
    const char* templ = buscaN2(static_cast<int>(code));
    if (templ == nullptr) return 0;

    char operandText[32];
    std::snprintf(operandText, sizeof operandText, " %03u", operand);
    std::snprintf(st.lineaE, sizeof st.lineaE, "%03u  %03u %03u\t%s", address, code, operand, templ);
    std::snprintf(st.lineaEe, sizeof st.lineaEe, "        %s", templ);
    // The file form starts from the operand text that the console form left,
    // which for a "(N)" template is already the parenthesised one.
    fillOperand(st.lineaE, operandText, sizeof operandText, operand);
    fillOperand(st.lineaEe, operandText, sizeof operandText, operand);
    return 2;
}

}  // namespace zorvi

/*
 * Looks up code bytes in the instruction table and copies a decoded line into the run's state; the
 * decoding itself is left to disassembleAt.
 */
#include "instruction_text.h"

#include <cstring>

#include "instruction_set.h"
#include "zorvi/disassembler.h"

namespace zorvi {

bool buscaSalto(int code) { return code >= 0 && code < 256 && codeInfo(static_cast<std::uint8_t>(code)).operandIsCodeAddress; }

namespace {

// The range test comes before the cast, which would turn 256 into 0 and look up the wrong code.
const char* templateOfSize(int code, int size) {
    if (code < 0 || code > 255) return nullptr;
    const CodeInfo& info = codeInfo(static_cast<std::uint8_t>(code));
    return info.isInstruction && info.size == size ? info.sourceTemplate : nullptr;
}

}  // namespace

const char* buscaN1(int code) { return templateOfSize(code, 1); }

const char* buscaN2(int code) { return templateOfSize(code, 2); }

int formatInstruction(DisassemblerState& st, int a) {
    const disassembler::WalkLine w = disassembler::disassembleAt(st.codigo, a);
    if (!w.known) return 0;
    // Whole buffers are copied, so no tail of a longer earlier line remains.
    std::memcpy(st.lineaE, w.console, sizeof st.lineaE);
    std::memcpy(st.lineaEe, w.source, sizeof st.lineaEe);
    return w.size;
}

}  // namespace zorvi

#include "assembler_state.h"

#include <cstdarg>
#include <cstdio>

namespace zorvi::assembler {

bool leerLinea(TextoEntrada& pf, char* linea) {
    if (pf.pos >= pf.texto.size()) return false;
    pf.lineaPieza = pf.lineasLeidas + 1;
    pf.inicioPieza = pf.pos;
    if (pf.pos == 0 || pf.texto[pf.pos - 1] == '\n') pf.inicioLinea = pf.pos;
    std::size_t n = 0;
    while (n < kLineSize - 1 && pf.pos < pf.texto.size()) {
        const char c = pf.texto[pf.pos++];
        linea[n++] = c;
        if (c == '\n') {
            ++pf.lineasLeidas;
            break;
        }
    }
    linea[n] = '\0';
    return true;
}

void rebobinar(TextoEntrada& pf) {
    pf.pos = 0;
    pf.lineasLeidas = 0;
    pf.lineaPieza = 0;
    pf.inicioPieza = 0;
    pf.inicioLinea = 0;
}

void emit(AssemblerState& st, const char* format, ...) {
    if (!st.console) return;
    // The longest text printed at once is a listing line: three numbers of
    // at most 11 characters, a 19-character mnemonic and a 99-character line.
    char texto[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(texto, sizeof texto, format, args);
    va_end(args);
    if (n <= 0) return;
    const std::size_t largo = static_cast<std::size_t>(n) < sizeof texto ? static_cast<std::size_t>(n) : sizeof texto - 1;
    st.out.append(texto, largo);
}

}  // namespace zorvi::assembler

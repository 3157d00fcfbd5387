#include "preprocessor.h"

#include <cstring>

#include "number_text.h"
#include "symbol_table.h"

namespace zorvi::assembler {

namespace {

// A number is recognised only inside this many leading positions of the
// normalised line: its first digit and the character after its last digit
// must both stand there.
constexpr std::size_t kUltimaPosicionNumero = 39;
// A "#" marks a label reference only at these positions; before 3 it can
// only be a label definition (column 0) or an indented one (column 1).
constexpr std::size_t kPrimeraPosicionSalto = 3;
constexpr std::size_t kUltimaPosicionSalto = 49;
constexpr std::size_t kMaxLinea = kLineSize - 1;

bool esDigito(char c) { return c >= '0' && c <= '9'; }

void listar(AssemblerState& st, int pp) {
    if (pp == 1) emit(st, "%03d %s\n", st.linea, st.lineaE);
}

// A "$" line: collects its name into etiqueta and defines it. The line
// itself goes on unchanged; the parser reads the definition again.
void recogerVariable(AssemblerState& st) {
    int n = 0;
    while (n < kTrozoSize && static_cast<unsigned char>(st.lineaE[n]) > ' ') ++n;
    if (n == kTrozoSize) return;
    std::memcpy(st.etiqueta, st.lineaE, static_cast<std::size_t>(n));
    st.etiqueta[n] = '\0';
    st.indice = n;
    // The parser reports such a name; here it is simply not defined, so
    // that it rewrites no reference.
    if (n > kMaxNombre) return;
    const std::int32_t valor = st.lineaE[n] == '\0' ? 0 : leerDecimal(st.lineaE + n + 1);
    // A definition beyond the table's last entry is left to the parser's
    // first pass, which reports it.
    if (escribirDefinicion(st, st.etiqueta, valor)) ++st.nvariables;
}

}  // namespace

void changeVar(AssemblerState& st) {
    for (int i = 0; i < st.nvariables && i < kMaxVariables; ++i) {
        const SymbolEntry& entry = st.variables[i];
        char antes[kLineSize];
        std::memcpy(antes, st.lineaE, kLineSize);
        if (changeSrt(st.lineaE, entry.nombre, "N") == 0) continue;
        char sufijo[16];
        std::snprintf(sufijo, sizeof sufijo, "$%03d", static_cast<int>(entry.valor));
        if (std::strlen(st.lineaE) + std::strlen(sufijo) > kMaxLinea) {
            // The suffix does not fit the line: leave the reference as it
            // was written, for the parser to report.
            std::memcpy(st.lineaE, antes, kLineSize);
            return;
        }
        std::strcat(st.lineaE, sufijo);
        return;
    }

    const std::size_t len = std::strlen(st.lineaE);
    for (std::size_t k = 1; k <= kUltimaPosicionNumero && k < len; ++k) {
        const char previo = st.lineaE[k - 1];
        if (!esDigito(st.lineaE[k]) || (previo != ' ' && previo != '(' && previo != ',')) continue;
        std::size_t fin = k;
        while (esDigito(st.lineaE[fin])) ++fin;
        if (fin > kUltimaPosicionNumero) return;
        const std::int32_t valor = leerDecimal(st.lineaE + k);
        const int n = std::snprintf(st.lineaEe, sizeof st.lineaEe, "%.*sN%s$%03d", static_cast<int>(k),
                                    st.lineaE, st.lineaE + fin, static_cast<int>(valor));
        if (n < 0 || static_cast<std::size_t>(n) > kMaxLinea) return;
        std::memcpy(st.lineaE, st.lineaEe, static_cast<std::size_t>(n) + 1);
        return;
    }
}

void changeSaltos(AssemblerState& st) {
    const std::size_t len = std::strlen(st.lineaE);
    bool hay = false;
    for (std::size_t k = kPrimeraPosicionSalto; k <= kUltimaPosicionSalto && k < len; ++k) {
        if (st.lineaE[k] == '#') {
            hay = true;
            break;
        }
    }
    if (!hay) return;
    // Every "#" at most doubles, so the rebuilt line (at most 198 characters)
    // fits lineaEe and can be measured before it replaces the line.
    std::size_t o = 0;
    for (std::size_t k = 0; k <= len; ++k) {
        if (st.lineaE[k] == '#') st.lineaEe[o++] = 'N';
        st.lineaEe[o++] = st.lineaE[k];
    }
    if (o - 1 > kMaxLinea) return;
    std::memcpy(st.lineaE, st.lineaEe, o);
}

void preprocesarLinea(AssemblerState& st, int pp) {
    if (st.lineaE[0] == '/') {
        listar(st, pp);
        return;
    }
    if (char* comentario = std::strchr(st.lineaE, '/')) *comentario = '\0';
    Mayusculas(st.lineaE);
    quitarSPACE(st.lineaE);
    quitarFinLinea(st.lineaE);
    changeSrt(st.lineaE, " ,", ",");
    changeSrt(st.lineaE, ", ", ",");
    listar(st, pp);
    if (st.lineaE[0] == '$') {
        recogerVariable(st);
    } else if (st.lineaE[0] == ' ') {
        changeVar(st);
        changeSaltos(st);
    }
}

int preprocesador(AssemblerState& st, int pp) {
    st.out += kCabeceraPreprocesador;
    st.pfasm.clear();
    st.sourceLineOf.clear();
    while (leerLinea(st.pf, st.lineaE)) {
        ++st.linea;
        st.indice = 0;
        const std::size_t len = std::strlen(st.lineaE);
        if (len > 0 && st.lineaE[len - 1] == '\n') st.lineaE[len - 1] = '\0';
        preprocesarLinea(st, pp);
        st.pfasm.append(st.lineaE);
        st.pfasm.push_back('\n');
        st.sourceLineOf.push_back(st.pf.lineaPieza);
    }
    st.finPreprocesador = st.out.size();
    emit(st, "--- Fin preprocesador ---\n");
    return 0;
}

}  // namespace zorvi::assembler

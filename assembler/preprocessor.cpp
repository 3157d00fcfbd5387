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

// Characters of a UTF-8 text: every byte but the continuation bytes.
int contarCaracteres(std::string_view texto) {
    int n = 0;
    for (const char c : texto) n += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    return n;
}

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
    if (!escribirDefinicion(st, st.etiqueta, valor)) return;
    ++st.nvariables;
    if (st.lectura != nullptr)
        st.lectura->preVariables.push_back(
            {st.etiqueta, valor, static_cast<int>(st.lectura->pieces.size()) - 1});
}

// The piece being preprocessed, when a reading is kept.
Piece* piezaActual(AssemblerState& st) {
    return st.lectura != nullptr && !st.lectura->pieces.empty() ? &st.lectura->pieces.back() : nullptr;
}

// Notes the piece just read in the reading, with where it stands in the source.
void nuevaPieza(AssemblerState& st) {
    Reading& r = *st.lectura;
    Piece p;
    p.line = st.pf.lineaPieza;
    p.start = st.pf.inicioPieza;
    p.offset = st.pf.inicioPieza - st.pf.inicioLinea;
    if (p.offset > 0 && !r.pieces.empty()) {
        // The piece before it on the line ends where this one starts.
        const Piece& before = r.pieces.back();
        p.startColumn = before.startColumn + contarCaracteres(st.pf.texto.substr(before.start, p.start - before.start));
    }
    p.raw = st.pf.texto.substr(p.start, std::strlen(st.lineaE));
    r.pieces.push_back(std::move(p));
}

}  // namespace

void changeVar(AssemblerState& st) {
    Piece* pieza = piezaActual(st);
    for (int i = 0; i < st.nvariables && i < kMaxVariables; ++i) {
        const SymbolEntry& entry = st.variables[i];
        const char* encontrado = entry.nombre[0] == '\0' ? nullptr : std::strstr(st.lineaE, entry.nombre);
        if (encontrado == nullptr) continue;
        const std::size_t en = static_cast<std::size_t>(encontrado - st.lineaE);
        char antes[kLineSize];
        std::uint8_t origenAntes[kLineSize];
        std::memcpy(antes, st.lineaE, kLineSize);
        std::memcpy(origenAntes, st.origenE, kLineSize);
        changeSrt(st.lineaE, entry.nombre, "N", st.origenE);
        char sufijo[16];
        std::snprintf(sufijo, sizeof sufijo, "$%03d", static_cast<int>(entry.valor));
        const std::size_t largo = std::strlen(st.lineaE);
        if (largo + std::strlen(sufijo) > kMaxLinea) {
            // The suffix does not fit the line: leave the reference as it
            // was written, for the parser to report.
            std::memcpy(st.lineaE, antes, kLineSize);
            std::memcpy(st.origenE, origenAntes, kLineSize);
            return;
        }
        std::strcat(st.lineaE, sufijo);
        for (std::size_t k = largo; st.lineaE[k] != '\0'; ++k) st.origenE[k] = st.origenE[en];
        if (pieza != nullptr) {
            pieza->rewrite = Rewrite::kVariable;
            pieza->variable = i;
            pieza->rewritePos = en;
            pieza->rewriteEnd = en + std::strlen(entry.nombre);
            pieza->value = entry.valor;
        }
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
        // The number becomes "N", the rest moves by the digits less one, and
        // the value suffix stands for the number too.
        std::uint8_t origen[kLineSize];
        std::memcpy(origen, st.origenE, k + 1);
        const std::size_t resto = len - fin;
        for (std::size_t j = 0; j < resto; ++j) origen[k + 1 + j] = st.origenE[fin + j];
        for (std::size_t j = k + 1 + resto; j < static_cast<std::size_t>(n); ++j) origen[j] = st.origenE[k];
        std::memcpy(st.origenE, origen, static_cast<std::size_t>(n));
        std::memcpy(st.lineaE, st.lineaEe, static_cast<std::size_t>(n) + 1);
        if (Piece* pieza = piezaActual(st)) {
            pieza->rewrite = Rewrite::kNumber;
            pieza->rewritePos = k;
            pieza->rewriteEnd = fin;
            pieza->value = valor;
        }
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
    std::uint8_t origen[2 * kLineSize];
    for (std::size_t k = 0; k <= len; ++k) {
        if (st.lineaE[k] == '#') {
            origen[o] = st.origenE[k];
            st.lineaEe[o++] = 'N';
        }
        origen[o] = st.origenE[k];
        st.lineaEe[o++] = st.lineaE[k];
    }
    if (o - 1 > kMaxLinea) return;
    std::memcpy(st.lineaE, st.lineaEe, o);
    std::memcpy(st.origenE, origen, o - 1);
    if (Piece* pieza = piezaActual(st)) pieza->labelMarked = true;
}

void preprocesarLinea(AssemblerState& st, int pp) {
    Piece* pieza = piezaActual(st);
    if (st.lineaE[0] == '/') {
        if (pieza != nullptr) {
            pieza->comment = true;
            pieza->norm = st.lineaE;
            std::memcpy(pieza->normToRaw.data(), st.origenE, pieza->normToRaw.size());
        }
        listar(st, pp);
        return;
    }
    if (char* comentario = std::strchr(st.lineaE, '/')) *comentario = '\0';
    Mayusculas(st.lineaE);
    quitarSPACE(st.lineaE, st.origenE);
    quitarFinLinea(st.lineaE, st.origenE);
    changeSrt(st.lineaE, " ,", ",", st.origenE);
    changeSrt(st.lineaE, ", ", ",", st.origenE);
    if (pieza != nullptr) {
        pieza->norm = st.lineaE;
        std::memcpy(pieza->normToRaw.data(), st.origenE, pieza->normToRaw.size());
    }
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
    // Most lines are one piece, and the intermediate text is about as long
    // as the source (comments and blanks go, value suffixes come).
    if (st.lectura != nullptr) st.sourceLineOf.reserve(static_cast<std::size_t>(st.lectura->lines.count()));
    st.pfasm.reserve(st.pf.texto.size() + st.pf.texto.size() / 4 + 16);
    while (leerLinea(st.pf, st.lineaE)) {
        ++st.linea;
        st.indice = 0;
        const std::size_t len = std::strlen(st.lineaE);
        if (len > 0 && st.lineaE[len - 1] == '\n') st.lineaE[len - 1] = '\0';
        for (std::size_t k = 0; k < kLineSize; ++k) st.origenE[k] = static_cast<std::uint8_t>(k);
        if (st.lectura != nullptr) nuevaPieza(st);
        preprocesarLinea(st, pp);
        if (Piece* pieza = piezaActual(st)) {
            pieza->inter = st.lineaE;
            std::memcpy(pieza->interToRaw.data(), st.origenE, pieza->interToRaw.size());
        }
        st.pfasm.append(st.lineaE);
        st.pfasm.push_back('\n');
        st.sourceLineOf.push_back(st.pf.lineaPieza);
    }
    st.finPreprocesador = st.out.size();
    emit(st, "--- Fin preprocesador ---\n");
    return 0;
}

}  // namespace zorvi::assembler

#include "parser.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "instruction_set.h"
#include "number_text.h"
#include "symbol_table.h"

namespace zorvi::assembler {

namespace {

// Result of a line that the pass goes on after.
constexpr int kSeguir = 2;

bool esNombre(unsigned char c) { return c >= 33 && c <= 127; }
// The space belongs to a mnemonic ("MOV N,R0"); "$" and "#" begin its operand.
bool esMnemonico(unsigned char c) { return c >= 32 && c <= 127 && c != '$' && c != '#'; }

// Copies the name characters at `desde` into a collecting buffer, at most 19
// of them. Returns how many stand there, counting no further than 20, so
// that 20 means the name does not fit.
int copiarNombre(const char* desde, char* destino) {
    int n = 0;
    while (n < kTrozoSize && esNombre(static_cast<unsigned char>(desde[n]))) ++n;
    const int copiados = n < kTrozoSize ? n : kTrozoSize - 1;
    std::memcpy(destino, desde, static_cast<std::size_t>(copiados));
    destino[copiados] = '\0';
    return n;
}

// Enters the definition collected in etiqueta. Only the first pass counts
// it; the second rewrites entry nvariables, which is why that entry shows
// the last definition read once the second pass is over.
int definir(AssemblerState& st, int pass, std::int32_t valor) {
    const bool escrito = escribirDefinicion(st, st.etiqueta, valor);
    if (pass == 0) {
        if (!escrito) {
            emit(st, "ERROR TABLA ");
            st.veredicto = Verdict::kTable;
            return -1;
        }
        st.lineaDefinicion[st.nvariables] = st.pf.lineaPieza;
        ++st.nvariables;
    }
    return kSeguir;
}

// Notes the instruction just written at coi for the front ends.
void anotar(AssemblerState& st, int size) {
    if (static_cast<std::size_t>(st.nlistado) == st.listado.size()) st.listado.emplace_back();
    Instruccion& i = st.listado[static_cast<std::size_t>(st.nlistado++)];
    i.address = st.coi;
    i.size = size;
    i.intermediateLine = st.pf.lineaPieza;
}

int lineaVariable(AssemblerState& st, int pass) {
    if (pass == 1) emit(st, "%s", st.lineaE);
    const int n = copiarNombre(st.lineaE, st.etiqueta);
    st.largoNombre = n;
    if (n > kMaxNombre) {
        emit(st, "ERROR NOMBRE ");
        st.veredicto = Verdict::kName;
        return -1;
    }
    st.indice = n;
    const std::int32_t valor = st.lineaE[n] == '\0' ? 0 : leerDecimal(st.lineaE + n + 1);
    st.valorDefinido = valor;
    return definir(st, pass, valor);
}

// The rest of a label line is never read: an instruction written behind the
// label on the same line is not assembled.
int lineaEtiqueta(AssemblerState& st, int pass) {
    const int n = copiarNombre(st.lineaE, st.etiqueta);
    st.largoNombre = n;
    if (n > kMaxNombre) {
        emit(st, "ERROR NOMBRE ");
        st.veredicto = Verdict::kName;
        return -1;
    }
    st.indice = n;
    st.valorDefinido = st.coi;
    const int r = definir(st, pass, st.coi);
    if (r != kSeguir) return r;
    if (pass == 1) emit(st, "%s DIR=%d ", st.etiqueta, st.coi);
    return kSeguir;
}

// Any other line. Its first character is skipped unread, normally the space
// of an indented instruction.
int lineaInstruccion(AssemblerState& st, int pass) {
    int n = 0;
    while (n < kTrozoSize && esMnemonico(static_cast<unsigned char>(st.lineaE[1 + n]))) ++n;
    if (n == kTrozoSize) {
        // Longer than any template, so unknown.
        emit(st, "ERROR CODIGO ");
        st.veredicto = Verdict::kCode;
        return -1;
    }
    if (n == 0) {
        st.veredicto = Verdict::kSkipped;
        return kSeguir;
    }
    std::memcpy(st.trozo1, st.lineaE + 1, static_cast<std::size_t>(n));
    st.trozo1[n] = '\0';
    st.indice = 1 + n;

    bool conOperando = false;
    if (st.lineaE[st.indice] == '#') {
        conOperando = true;
        st.operandoEtiqueta = true;
        const int m = copiarNombre(st.lineaE + st.indice, st.trozo2);
        st.largoNombre = m;
        // A name that long can never have been defined.
        st.z2 = m >= kTrozoSize ? -1 : getValor(st, st.trozo2);
        if (st.z2 == -1 && pass != 0) {
            printError(st);
            st.veredicto = Verdict::kUndefinedLabel;
            return -1;
        }
    } else if (st.lineaE[st.indice] == '$') {
        conOperando = true;
        st.operandoValor = true;
        const int m = copiarNombre(st.lineaE + st.indice + 1, st.trozo2);
        if (m >= kTrozoSize) {
            emit(st, "ERROR OPERANDO ");
            st.veredicto = Verdict::kOperand;
            return -1;
        }
        st.z2 = leerDecimal(st.trozo2);
    }

    st.z1 = buscarCode1(st.trozo1);
    if (st.z1 != -1) {
        if (st.z1 == kCodeEnd) {
            st.veredicto = Verdict::kEnd;
            return 1;
        }
        st.tamano = 1;
        if (st.coi >= kCodigoSize) {
            emit(st, "ERROR MEMORIA ");
            st.veredicto = Verdict::kMemory;
            return -1;
        }
        if (pass == 1)
            emit(st, "\t\t xx %03d %03d\t\t%9s\t%s", st.coi, st.z1, st.trozo1, st.lineaE);
        st.codigo[st.coi] = static_cast<std::uint8_t>(st.z1);
        anotar(st, 1);
        st.coi += 1;
        return kSeguir;
    }

    st.z1 = buscarCode2(st.trozo1);
    if (st.z1 == -1) {
        emit(st, "ERROR CODIGO ");
        st.veredicto = Verdict::kCode;
        return -1;
    }
    if (!conOperando) {
        // The template written out ("JMP N") has no operand of its own.
        emit(st, "ERROR OPERANDO ");
        st.veredicto = Verdict::kOperand;
        return -1;
    }
    st.tamano = 2;
    if (st.coi + 1 >= kCodigoSize) {
        emit(st, "ERROR MEMORIA ");
        st.veredicto = Verdict::kMemory;
        return -1;
    }
    if (pass == 1)
        emit(st, "\t\t ## %03d %03d %03d\t\t%9s\t%s", st.coi, st.z1, st.z2, st.trozo1, st.lineaE);
    st.codigo[st.coi] = static_cast<std::uint8_t>(st.z1);
    st.codigo[st.coi + 1] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(st.z2) & 0xFFu);
    anotar(st, 2);
    st.coi += 2;
    return kSeguir;
}

// What the line just handled came to, for the judging pass.
void anotarLectura(const AssemblerState& st, PassRead& leida, ReadKind kind, int direccion) {
    leida.kind = kind;
    leida.verdict = st.veredicto;
    leida.text = st.lineaE;
    leida.nameLength = st.largoNombre;
    leida.address = direccion;
    leida.size = st.tamano;
    leida.labelOperand = st.operandoEtiqueta;
    leida.valueOperand = st.operandoValor;
    if (kind == ReadKind::kInstruction) {
        leida.name = st.operandoEtiqueta ? st.trozo2 : "";
        leida.value = st.operandoValor ? st.z2 : 0;
    } else {
        leida.name = st.etiqueta;
        leida.value = st.valorDefinido;
    }
}

// The passes' loop, below, is shared with the judging pass.
int recorrer(AssemblerState& st, int pass, Reading* juicio);

}  // namespace

void printError(AssemblerState& st) { emit(st, " ****ERROR  %03i %s\n", st.linea - 1, st.lineaE); }

namespace {

// One pass; with `juicio`, the judging pass: every read is noted there with
// what the first pass makes of it, and the pass goes on after an error.
int recorrer(AssemblerState& st, int pass, Reading* juicio) {
    st.linea = 0;
    st.coi = 0;
    st.nlistado = 0;
    emit(st, "--- Paser %i ===Ensamblador===\n", pass);
    // Lines are read in pieces of at most 99 characters, each handled as a
    // line of its own, exactly as the preprocessor read its source.
    while (leerLinea(st.pf, st.lineaE)) {
        ++st.linea;
        PassRead* leida = nullptr;
        if (juicio != nullptr) {
            juicio->reads.emplace_back();
            leida = &juicio->reads.back();
            leida->piece = st.pf.lineaPieza - 1;
            // After END nothing more is read; the reads are noted all the same.
            if (juicio->endRead >= 0) continue;
            leida->read = true;
        }
        if (pass == 1) emit(st, "%3d ", st.linea);
        if (st.lineaE[0] == '/') {
            if (leida != nullptr) leida->kind = ReadKind::kComment;
            // Listed with the line end it was read with.
            if (pass == 1) emit(st, "%s", st.lineaE);
            continue;
        }
        const std::size_t len = std::strlen(st.lineaE);
        if (len >= 2) {
            // Normally the line feed; a piece cut at 99 characters loses its
            // last character instead.
            st.lineaE[len - 1] = '\0';
            st.indice = 0;
            st.etiqueta[0] = '\0';
            st.trozo2[0] = '\0';
            st.veredicto = Verdict::kOk;
            st.largoNombre = 0;
            st.operandoEtiqueta = st.operandoValor = false;
            st.tamano = 0;
            st.valorDefinido = 0;
            const int antes = st.coi;
            int r;
            ReadKind kind;
            if (st.lineaE[0] == '$') {
                kind = ReadKind::kVariable;
                r = lineaVariable(st, pass);
            } else if (st.lineaE[0] == '#') {
                kind = ReadKind::kLabel;
                r = lineaEtiqueta(st, pass);
            } else {
                kind = ReadKind::kInstruction;
                r = lineaInstruccion(st, pass);
            }
            if (leida != nullptr) {
                anotarLectura(st, *leida, kind, antes);
                if (r == 1) juicio->endRead = static_cast<int>(juicio->reads.size()) - 1;
                if (r == -1 && kind == ReadKind::kInstruction) {
                    // The line's intended size, so that the lines after it
                    // are judged at about the addresses they will have.
                    st.coi += st.veredicto == Verdict::kMemory ? st.tamano
                                                                : (st.operandoEtiqueta || st.operandoValor ? 2 : 1);
                }
                continue;
            }
            if (r != kSeguir) {
                if (r == -1) st.lineaError = st.pf.lineaPieza;
                return r;
            }
        } else if (leida != nullptr) {
            leida->kind = ReadKind::kBlank;
        }
        if (pass == 1) emit(st, "\n");
    }
    printVariables(st);
    return 0;
}

}  // namespace

int parser(AssemblerState& st, int pass) { return recorrer(st, pass, nullptr); }

void judgeReads(std::string_view intermedio, Reading& reading) {
    // A run of its own: the judging touches nothing of the real one.
    auto juez = std::make_unique<AssemblerState>();
    juez->console = false;
    juez->listado.reserve(std::min(reading.pieces.size(), static_cast<std::size_t>(kCodigoSize)));
    juez->pf = TextoEntrada{intermedio};
    reading.reads.clear();
    reading.reads.reserve(reading.pieces.size());
    reading.endRead = -1;
    recorrer(*juez, 0, &reading);
    // The second pass looks every label up with the whole table known, END
    // included ("END#X" ends the first pass, but the second looks #X up
    // before it sees END).
    for (PassRead& r : reading.reads) {
        if (!r.read || !r.labelOperand || (r.verdict != Verdict::kOk && r.verdict != Verdict::kEnd)) continue;
        if (r.nameLength >= kTrozoSize || getValor(*juez, r.name.c_str()) == -1) r.verdict = Verdict::kUndefinedLabel;
    }
}

}  // namespace zorvi::assembler

/*
 * Runs an assembly entirely in memory. ensamblar lets the preprocessor fill st.pfasm and then has
 * up to two passes read that text, the first for the symbol table and the second for the final
 * output. assemble wraps this with a state of its own and uses resultado to copy what is left
 * there into the public result. readSource stops after the judging pass, which is all that
 * diagnose needs.
 */
#include "run.h"

#include <algorithm>
#include <memory>

#include "parser.h"
#include "preprocessor.h"
#include "symbol_table.h"
#include "checks.h"
#include "tokens.h"
#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

namespace zorvi::assembler {

int ensamblar(AssemblerState& st, std::string_view fuente) {
    st.pf = TextoEntrada{fuente};
    // The console holds the headers and the symbol table, a few hundred
    // bytes, and with a listing about two lines for every line read.
    st.out.reserve(st.out.size() + 512 + (st.tipePrint == 1 || st.tipePrepo == 1 ? 3 * fuente.size() : 0));
    if (st.lectura != nullptr) empezarLectura(*st.lectura, fuente);
    preprocesador(st, st.tipePrepo);
    // Needs the complete st.pfasm and the pieces recorded with it, so it cannot run before the
    // preprocessor has finished.
    if (st.lectura != nullptr) judgeReads(st.pfasm, *st.lectura);

    // The first pass rebuilds the table from the intermediate text, with the
    // labels in line order among the variables.
    st.pf = TextoEntrada{st.pfasm};
    // Only the count is reset. The entries keep their old contents, which printVariables can still
    // show at the end of its last row.
    st.nvariables = 0;
    bool fallo = false;
    if (parser(st, 0) == -1) {
        printError(st);
        fallo = true;
    } else {
        // Both passes read the same st.pf, so the second has to start again from its beginning.
        rebobinar(st.pf);
        if (parser(st, st.tipePrint == 1 ? 1 : 2) == -1) {
            printError(st);
            fallo = true;
        }
    }
    // Detaches the input from st.pfasm, which assemble moves away afterwards. The table is then
    // printed even after a failed pass.
    st.pf = TextoEntrada{};
    printVariables(st);
    return fallo ? exit_status::kAssemblyError : exit_status::kOk;
}

void empezarLectura(Reading& lectura, std::string_view fuente) {
    // Discards the pieces, variables and reads of an earlier run, so this must be called before
    // the preprocessor records anything.
    lectura = Reading{};
    lectura.source = fuente;
    lectura.lines = zorvi::LineIndex(fuente);
    // Most lines are one piece.
    lectura.pieces.reserve(static_cast<std::size_t>(lectura.lines.count()));
}

namespace {

int lineaFuente(const AssemblerState& st, int lineaIntermedia) {
    if (lineaIntermedia < 1 || static_cast<std::size_t>(lineaIntermedia) > st.sourceLineOf.size()) return 0;
    return st.sourceLineOf[static_cast<std::size_t>(lineaIntermedia) - 1];
}

}  // namespace

AssembleResult assemble(std::string_view source, const AssembleOptions& options) {
    // A few kilobytes of fixed buffers: kept off the stack, which is small
    // in a browser.
    auto st = std::make_unique<AssemblerState>();
    st->tipePrint = options.tipePrint ? 1 : 0;
    st->tipePrepo = options.tipePrepo ? 1 : 0;
    st->fileIn = options.fileIn.c_str();
    Reading lectura;
    // Without this pointer ensamblar neither keeps a reading nor judges it, which saves that work
    // when neither diagnostics nor tokens are wanted.
    if (options.withDiagnostics || options.withTokens) st->lectura = &lectura;

    AssembleResult r;
    r.status = ensamblar(*st, source);
    resultado(*st, r);
    // resultado leaves these two texts in the state; they can be moved rather than copied because
    // the state ends with this call.
    r.console = std::move(st->out);
    r.intermediate = std::move(st->pfasm);
    if (options.withDiagnostics) {
        DiagnoseOptions diagnoseOptions;
        // This is a line of the intermediate text, not of the source.
        diagnoseOptions.seedErrorLine = r.errorLine;
        r.diagnostics = diagnoseReading(lectura, diagnoseOptions);
    }
    if (options.withTokens) r.tokens = diag::tokensOf(lectura.pieces);
    return r;
}

// The result holds views into `source`, so the caller must keep that text alive as long as the
// reading is used.
Reading readSource(std::string_view source) {
    Reading lectura;
    auto st = std::make_unique<AssemblerState>();
    st->lectura = &lectura;
    st->pf = TextoEntrada{source};
    empezarLectura(lectura, source);
    preprocesador(*st, 0);
    judgeReads(st->pfasm, lectura);
    return lectura;
}

std::vector<Diagnostic> diagnose(std::string_view source, const DiagnoseOptions& options) {
    Reading reading = readSource(source);
    return diagnoseReading(reading, options);
}

// Symbols and listing entries are appended, so `r` should come in with both lists empty.
void resultado(const AssemblerState& st, AssembleResult& r) {
    std::copy(std::begin(st.codigo), std::end(st.codigo), r.image.begin());
    // Limits the loop to entries that exist, even if the count exceeds the table. A negative count
    // copies nothing, and the max below keeps it from becoming a huge size.
    const int definidas = std::min(st.nvariables, kMaxVariables);
    r.symbols.reserve(static_cast<std::size_t>(std::max(definidas, 0)));
    for (int i = 0; i < definidas; ++i) {
        Symbol s;
        s.nombre = st.variables[i].nombre;
        s.valor = st.variables[i].valor;
        s.intermediateLine = st.lineaDefinicion[i];
        s.sourceLine = lineaFuente(st, s.intermediateLine);
        r.symbols.push_back(std::move(s));
    }
    r.listing.reserve(static_cast<std::size_t>(std::max(st.nlistado, 0)));
    for (int i = 0; i < st.nlistado; ++i) {
        const Instruccion& in = st.listado[i];
        ListingEntry e;
        e.address = in.address;
        e.size = in.size;
        e.intermediateLine = in.intermediateLine;
        e.sourceLine = lineaFuente(st, in.intermediateLine);
        r.listing.push_back(e);
    }
    r.errorLine = st.lineaError;
    r.errorSourceLine = lineaFuente(st, st.lineaError);
    r.preprocessorEnd = st.finPreprocesador;
    r.sourceLineOf = st.sourceLineOf;
}

}  // namespace zorvi::assembler

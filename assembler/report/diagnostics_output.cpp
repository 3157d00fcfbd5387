/*
 * Tells the user how a run went, through complaints about the command line, the diagnostics of the
 * source and an optional JSON file. prepararInforme collects the diagnostics, writes the JSON and
 * keeps a write failure in the Informe. imprimirInforme must come after it, as it prints those
 * diagnostics and derives the exit status from them and from that failure.
 */
#include "diagnostics_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "checks.h"
#include "cli_messages.h"
#include "report_json.h"
#include "run.h"
#include "zorvi/exit_status.h"

namespace zorvi::assembler {

namespace {

constexpr char kProgram[] = "zorviEnsamblador";

constexpr OptionSpec kOptions[] = {
    {"-pt", false}, {"-pp", false},     {"-pb", false},   {"-o", true},      {"-w", false},
    {"--werror", false}, {"--json", true}, {"--help", false}, {"-h", false}, {"--version", false},
    {"--max-errors", true},
};

// Sets errnum only when it returns false. A failed write can leave a partial file at path.
bool writeWhole(const char* path, const std::string& text, int& errnum) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        errnum = errno;
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // errno is saved before fclose can change it, and the test below keeps this first error when
    // both calls fail.
    if (!written) errnum = errno;
    // Buffered bytes usually meet a full disk only here.
    if (std::fclose(f) != 0 && written) {
        errnum = errno;
        return false;
    }
    return written;
}

}  // namespace

int avisarOpciones(const AssemblerState& st, int argc, const char* const* argv) {
    if (st.noWarnings == 1) return 0;
    const bool errors = st.warningsAsErrors == 1;
    const char* severity = errors ? "error" : "warning";
    const char* suffix = errors ? " [--werror]" : "";
    // The first word is the source, whatever it looks like.
    int count = warnUnknownOptions(stderr, kProgram, argc, argv, 2, kOptions, sizeof kOptions / sizeof kOptions[0],
                                   severity, suffix);
    // A "--json" right after "-o" is the value of "-o", so it gets no warning. With argc below 3
    // the last word can only be the source or the program name.
    if (argc >= 3 && std::strcmp(argv[argc - 1], "--json") == 0 && std::strcmp(argv[argc - 2], "-o") != 0) {
        std::fprintf(stderr, "%s: %s: `--json` needs a file name; no JSON file is written%s\n", kProgram, severity,
                     suffix);
        ++count;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--max-errors") != 0 || std::strcmp(argv[i - 1], "-o") == 0) continue;
        const char* n = i + 1 < argc ? argv[i + 1] : "";
        // At most nine digits are accepted, so the count fits a 32-bit int: 999999999 passes,
        // while 1000000000, -1 and 5x are reported.
        if (n[0] == '\0' || std::strlen(n) > 9 || std::strspn(n, "0123456789") != std::strlen(n)) {
            std::fprintf(stderr, "%s: %s: `--max-errors` needs a count (0 for all); %zu are shown%s\n", kProgram,
                         severity, kDefaultMaxErrors, suffix);
            ++count;
        }
    }
    return errors ? count : 0;
}

Informe prepararInforme(const AssemblerState& st, std::string_view fuente) {
    Informe informe;
    DiagnoseOptions options;
    options.seedErrorLine = st.lineaError;
    informe.diagnostics = st.lectura != nullptr ? diagnoseReading(*st.lectura, options) : diagnose(fuente, options);
    // Has to come before the JSON is built, so that the file and standard error show the same list
    // with the same severities.
    applyWarningOptions(informe.diagnostics, st.noWarnings == 1, st.warningsAsErrors == 1);
    if (st.fileJson != nullptr) {
        AssembleResult r;
        resultado(st, r);
        const std::string text = reportJson(st.fileIn, fuente, r, informe.diagnostics);
        informe.jsonFailed = !writeWhole(st.fileJson, text, informe.jsonErrno);
    }
    return informe;
}

int imprimirInforme(const AssemblerState& st, std::string_view fuente, const Informe& informe, int estado,
                    std::FILE* out) {
    // The diagnostics come after the console, also on a terminal that shows
    // both streams.
    std::fflush(out);
    const bool colour = ::isatty(STDERR_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
    // A negative st.maxErrors selects the default, while 0 is handed on as it is.
    const std::size_t maxErrors = st.maxErrors < 0 ? kDefaultMaxErrors : static_cast<std::size_t>(st.maxErrors);
    const std::string text = formatDiagnostics(informe.diagnostics, st.fileIn, fuente, colour, maxErrors);
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (informe.jsonFailed) {
        // A JSON failure replaces whatever status the run had, and it is reported after the
        // diagnostics so that they are still shown.
        reportOpenFailure(stderr, kProgram, st.fileJson, informe.jsonErrno);
        return exit_status::kFailure;
    }
    // Only a run that ended well is turned into a failure here; any other status is returned
    // unchanged.
    if (estado == exit_status::kOk && (hasErrors(informe.diagnostics) || st.erroresOpciones > 0))
        return exit_status::kAssemblyError;
    return estado;
}

}  // namespace zorvi::assembler

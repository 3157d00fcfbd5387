// A program from source: assembled in memory by the assembler core, so no
// "debug.asm" is written and every address maps back to its source line.
#include <algorithm>

#include "program.h"
#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

namespace zorvi::debugger {

namespace {

constexpr std::size_t kShownWarnings = 20;

std::vector<std::string> linesOf(std::string_view source) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string line(source.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

SourceLoad sourceProgram(std::string name, std::string_view source) {
    assembler::AssembleOptions options;
    options.fileIn = name;
    const assembler::AssembleResult result = assembler::assemble(source, options);

    SourceLoad load;
    Program& p = load.program;
    p.name = std::move(name);
    p.sourceLines = linesOf(source);
    if (result.status != exit_status::kOk) {
        // Every error and warning of the source, as zorviEnsamblador prints
        // them on standard error.
        load.errors = assembler::formatDiagnostics(result.diagnostics, p.name, source, false);
        return load;
    }
    load.ok = true;
    p.hasSource = true;
    // A source that assembles can still hold mistakes the assembler warns
    // about (no STOP, a value cut to a byte): they are shown at the start.
    // At most kShownWarnings of them, so that a source of thousands of
    // doubtful lines does not bury the prompt.
    std::vector<assembler::Diagnostic> warnings;
    for (const assembler::Diagnostic& d : result.diagnostics) {
        if (d.severity != assembler::Severity::kWarning) continue;
        if (warnings.size() < kShownWarnings) warnings.push_back(d);
        ++p.warningCount;
    }
    if (!warnings.empty()) p.warnings = assembler::formatDiagnostics(warnings, p.name, source, false);
    if (p.warningCount > static_cast<int>(kShownWarnings))
        p.warnings += "... and " + std::to_string(p.warningCount - static_cast<int>(kShownWarnings)) +
                      " more (zorviEnsamblador shows them all).\n";
    std::copy(result.image.begin(), result.image.end(), p.image.begin());
    p.imageSize = p.image.size();
    for (const assembler::Symbol& s : result.symbols) p.symbols.push_back({s.nombre, s.valor, s.sourceLine});
    for (const assembler::ListingEntry& e : result.listing) p.spots.push_back({e.address, e.size, e.sourceLine});
    std::stable_sort(p.spots.begin(), p.spots.end(),
                     [](const SourceSpot& a, const SourceSpot& b) { return a.address < b.address; });
    return load;
}

}  // namespace zorvi::debugger

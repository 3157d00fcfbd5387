// A program from source: assembled in memory by the assembler core, so no
// "debug.asm" is written and every address maps back to its source line.
#include <algorithm>

#include "program.h"
#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

namespace zorvi::debugger {

namespace {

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

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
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
        // The assembler's own error lines, as it prints them.
        std::size_t start = 0;
        while (start < result.console.size()) {
            std::size_t end = result.console.find('\n', start);
            if (end == std::string::npos) end = result.console.size();
            const std::string_view line = std::string_view(result.console).substr(start, end - start);
            if (line.find("ERROR") != std::string_view::npos) load.errors += std::string(line) + "\n";
            start = end + 1;
        }
        if (result.errorSourceLine != 0)
            load.errors += "The assembly stopped at line " + std::to_string(result.errorSourceLine) + ": " +
                           std::string(trimmed(p.lineText(result.errorSourceLine))) + "\n";
        return load;
    }
    load.ok = true;
    p.hasSource = true;
    std::copy(result.image.begin(), result.image.end(), p.image.begin());
    p.imageSize = p.image.size();
    for (const assembler::Symbol& s : result.symbols) p.symbols.push_back({s.nombre, s.valor, s.sourceLine});
    for (const assembler::ListingEntry& e : result.listing) p.spots.push_back({e.address, e.size, e.sourceLine});
    std::stable_sort(p.spots.begin(), p.spots.end(),
                     [](const SourceSpot& a, const SourceSpot& b) { return a.address < b.address; });
    return load;
}

}  // namespace zorvi::debugger

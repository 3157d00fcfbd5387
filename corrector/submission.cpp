// A submission's source: assembled in memory by the assembler core, so that
// no intermediate file is written and two graders never share one.
#include <utility>

#include "grading.h"
#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

namespace zorvi::corrector {

namespace {

// Why a submission did not assemble: the source line where the assembler
// stopped, then every error and warning of the source in the compiler form
// ("NAME:LINE:COLUMN: error: MESSAGE", the source line, a caret), one
// report line each.
std::vector<std::string> assemblyDiagnostics(const assembler::AssembleResult& a, std::string_view name,
                                             std::string_view source) {
    std::vector<std::string> lines;
    std::string where = "does not assemble";
    if (a.errorSourceLine > 0) where += ": the error is on line " + std::to_string(a.errorSourceLine);
    lines.push_back(where);
    const std::string text = assembler::formatDiagnostics(a.diagnostics, name, source, false);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

SubmissionResult gradeSource(const Exercise& exercise, std::string name, std::string_view source) {
    assembler::AssembleOptions options;
    options.fileIn = name;
    const assembler::AssembleResult assembled = assembler::assemble(source, options);
    if (assembled.status != exit_status::kOk) {
        std::vector<std::string> diagnostics = assemblyDiagnostics(assembled, name, source);
        return notGraded(exercise, std::move(name), std::move(diagnostics));
    }
    std::vector<InstructionLine> lines;
    lines.reserve(assembled.listing.size());
    for (const assembler::ListingEntry& e : assembled.listing) lines.push_back({e.address, e.size, e.sourceLine});
    return gradeImage(exercise, std::move(name), assembled.image.data(), assembled.image.size(), &lines);
}

}  // namespace zorvi::corrector

// A submission's source: assembled in memory by the assembler core, so that
// no intermediate file is written and two graders never share one.
#include <utility>

#include "grading.h"
#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

namespace zorvi::corrector {

namespace {

// The error lines of an assembly, as zorviEnsamblador prints them, each
// once (the assembler repeats the line of a failed pass), and the source
// line where the pass stopped.
std::vector<std::string> assemblyDiagnostics(const assembler::AssembleResult& a) {
    std::vector<std::string> lines;
    std::string where = "does not assemble";
    if (a.errorSourceLine > 0) where += ": the error is on line " + std::to_string(a.errorSourceLine);
    lines.push_back(where);
    std::size_t start = 0;
    while (start < a.console.size()) {
        std::size_t end = a.console.find('\n', start);
        if (end == std::string::npos) end = a.console.size();
        std::string line = a.console.substr(start, end - start);
        start = end + 1;
        if (line.find("ERROR") == std::string::npos) continue;
        const std::size_t first = line.find_first_not_of(' ');
        line.erase(0, first);
        bool seen = false;
        for (const std::string& l : lines) seen = seen || l == line;
        if (!seen) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

SubmissionResult gradeSource(const Exercise& exercise, std::string name, std::string_view source) {
    assembler::AssembleOptions options;
    options.fileIn = name;
    const assembler::AssembleResult assembled = assembler::assemble(source, options);
    if (assembled.status != exit_status::kOk)
        return notGraded(exercise, std::move(name), assemblyDiagnostics(assembled));
    return gradeImage(exercise, std::move(name), assembled.image.data(), assembled.image.size());
}

}  // namespace zorvi::corrector

// The diagnostics on any source, held to the assembly they describe: an
// error exactly when the run failed, an error of their own on the line
// where the passes stopped, every place inside the source, their line model
// building the intermediate text and the line map of the core, and the
// printed and JSON forms made of them without a fault.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "report_json.h"
#include "source_model.h"
#include "zorvi/assembler.h"
#include "zorvi/diagnostics.h"
#include "zorvi/exit_status.h"

using fuzzsupport::fuzzFail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const zorvi::assembler::AssembleResult r = zorvi::assembler::assemble(source, {});

    if (zorvi::assembler::hasErrors(r.diagnostics) != (r.status == zorvi::exit_status::kAssemblyError))
        fuzzFail("diagnostics and status disagree on an error");
    const auto model = zorvi::assembler::diag::buildModel(source);
    if (model.intermediateText() != r.intermediate) fuzzFail("the diagnostics read another intermediate text");
    if (model.pieces.size() != r.sourceLineOf.size()) fuzzFail("the diagnostics see other intermediate lines");
    for (std::size_t i = 0; i < model.pieces.size(); ++i)
        if (model.pieces[i].line != r.sourceLineOf[i]) fuzzFail("the diagnostics map a line elsewhere");
    const int lines = static_cast<int>(model.lines.size());
    for (const auto& d : r.diagnostics) {
        if (d.line < 1 || d.line > lines || d.column < 1) fuzzFail("diagnostic outside the source");
        if (d.message.rfind("the assembler rejects this line", 0) == 0)
            fuzzFail("the line the passes rejected has no error of its own");
    }

    auto asErrors = r.diagnostics;
    zorvi::assembler::applyWarningOptions(asErrors, false, true);
    if (asErrors.size() != r.diagnostics.size() || (!asErrors.empty() && !zorvi::assembler::hasErrors(asErrors)))
        fuzzFail("--werror lost a diagnostic");
    const std::string text = zorvi::assembler::formatDiagnostics(asErrors, "f.asm", source, (size & 1) != 0);
    if (r.diagnostics.empty() != text.empty()) fuzzFail("printed diagnostics without any, or none");
    const std::string json = zorvi::assembler::reportJson("f.asm", source, r, r.diagnostics);
    if (json.empty() || json.front() != '{') fuzzFail("no JSON object");
    return 0;
}

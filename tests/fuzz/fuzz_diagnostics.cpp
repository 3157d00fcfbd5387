// The diagnostics on any source, held to the assembly they describe: an
// error exactly when the run failed, an error of their own on the line
// where the passes stopped, every place, range, fix and token inside the
// source, and the printed and JSON forms made of them without a fault.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_support.h"
#include "line_text.h"
#include "report_json.h"
#include "zorvi/assembler.h"
#include "zorvi/diagnostics.h"
#include "zorvi/exit_status.h"

using fuzzsupport::fuzzFail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    zorvi::assembler::AssembleOptions options;
    options.withTokens = true;
    zorvi::assembler::AssembleResult r = zorvi::assembler::assemble(source, options);

    if (zorvi::assembler::hasErrors(r.diagnostics) != (r.status == zorvi::exit_status::kAssemblyError))
        fuzzFail("diagnostics and status disagree on an error");
    const zorvi::LineIndex index(source);
    // An empty source has its warning on line 1, as an editor shows it.
    const int lines = std::max(index.count(), 1);
    // Within the line, in order; the end of a line is as far as its line feed.
    auto inLine = [&](int line, const zorvi::assembler::LineRange& range) {
        const std::size_t length = index.start(line + 1) - index.start(line);
        return range.startByte <= range.endByte && range.endByte <= length && range.startColumn >= 1 &&
               range.startColumn <= range.endColumn;
    };
    for (const auto& d : r.diagnostics) {
        if (d.line < 1 || d.line > lines || d.column < 1) fuzzFail("diagnostic outside the source");
        if (d.message.rfind("the assembler rejects this line", 0) == 0)
            fuzzFail("the line the passes rejected has no error of its own");
        if (!inLine(d.line, d.range) || d.range.startColumn != d.column) fuzzFail("range outside its line");
        for (const auto& f : d.fixes)
            if (!inLine(d.line, f.range)) fuzzFail("fix outside its line");
    }
    for (const auto& t : r.tokens) {
        if (t.line < 1 || t.line > lines || t.length == 0) fuzzFail("token outside the source");
        if (t.offset + t.length > index.start(t.line + 1) - index.start(t.line)) fuzzFail("token past its line");
    }

    // The printed and JSON forms are plain writers over the list, and costly
    // under the sanitizers (the JSON library most): one input in eight,
    // chosen by its bytes, so that a given input always takes the same path.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    if ((hash & 7u) != 0) return 0;
    const std::string json = zorvi::assembler::reportJson("f.asm", source, r, r.diagnostics);
    if (json.empty() || json.front() != '{') fuzzFail("no JSON object");
    // The list is not needed any more as it is: --werror works on it in place.
    const std::size_t count = r.diagnostics.size();
    auto asErrors = std::move(r.diagnostics);
    zorvi::assembler::applyWarningOptions(asErrors, false, true);
    if (asErrors.size() != count || (!asErrors.empty() && !zorvi::assembler::hasErrors(asErrors)))
        fuzzFail("--werror lost a diagnostic");
    const std::string text = zorvi::assembler::formatDiagnostics(asErrors, "f.asm", source, (hash & 8u) != 0);
    if ((count == 0) != text.empty()) fuzzFail("printed diagnostics without any, or none");
    return 0;
}

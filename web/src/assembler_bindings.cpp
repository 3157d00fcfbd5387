// The page's assembler: the source the page writes into a static buffer,
// assembled in memory by the assembler core (no "debug.asm", no file), with
// what the page shows of the result: the console text, the image, the map
// from code addresses back to source lines, and the diagnostics.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"
#if __has_include("zorvi/diagnostics.h")
#include "zorvi/diagnostics.h"
#define ZORVI_WEB_DIAGNOSE 1
#else
#define ZORVI_WEB_DIAGNOSE 0
#endif

// The text buffer that machine.cpp hands to the page.
void zorviWebSetText(const char* bytes, std::size_t len);

namespace {

namespace as = zorvi::assembler;

constexpr std::size_t kSourceCapacity = 1u << 20;
char source[kSourceCapacity];

struct PageDiagnostic {
    int line = 0;    // source line, 1-based; 0 when the result names none
    int column = 0;  // 1-based; 0 when the result names none
    bool error = true;
    std::string message;
};

as::AssembleResult result;
int lineOfAddress[256] = {};
std::vector<PageDiagnostic> diagnostics;
const PageDiagnostic* selected = nullptr;

int sourceLineOfIntermediate(int intermediateLine) {
    if (intermediateLine <= 0) return 0;
    const std::size_t k = static_cast<std::size_t>(intermediateLine - 1);
    return k < result.sourceLineOf.size() ? result.sourceLineOf[k] : intermediateLine;
}

// The console's error lines ("ERROR ...", " ****ERROR ..."), at the source
// line where the pass stopped.
void collectSeedErrorLines() {
    if (result.status == zorvi::exit_status::kOk) return;
    PageDiagnostic d;
    d.line = sourceLineOfIntermediate(result.errorLine);
    std::size_t at = 0;
    while (at < result.console.size()) {
        std::size_t end = result.console.find('\n', at);
        if (end == std::string::npos) end = result.console.size();
        const std::string line = result.console.substr(at, end - at);
        if (line.find("ERROR") != std::string::npos) {
            const std::size_t first = line.find_first_not_of(' ');
            if (!d.message.empty()) d.message += '\n';
            d.message += line.substr(first == std::string::npos ? 0 : first);
        }
        at = end + 1;
    }
    if (d.message.empty()) d.message = "The assembly failed.";
    diagnostics.push_back(d);
}

// Every error and warning of the source from the diagnostics core where it
// is built in, else the assembler's own error lines.
void collectDiagnostics(std::string_view text) {
    diagnostics.clear();
#if ZORVI_WEB_DIAGNOSE
    as::DiagnoseOptions options;
    options.seedErrorLine = result.status == zorvi::exit_status::kOk ? 0 : result.errorLine;
    for (const as::Diagnostic& found : as::diagnose(text, options)) {
        PageDiagnostic d;
        d.line = found.line;
        d.column = found.column;
        d.error = found.severity == as::Severity::kError;
        d.message = found.message;
        diagnostics.push_back(d);
    }
    for (const PageDiagnostic& d : diagnostics) {
        if (d.error) return;
    }
#else
    (void)text;
#endif
    collectSeedErrorLines();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zw_source_buffer() { return source; }
EMSCRIPTEN_KEEPALIVE int zw_source_capacity() { return static_cast<int>(kSourceCapacity); }

// Assembles the first `length` bytes of the source buffer. Returns 0 for a
// good assembly, else the assembler's status; the console text is in the
// text buffer.
EMSCRIPTEN_KEEPALIVE int zw_assemble(int length) {
    const std::size_t n = length < 0 ? 0 : (static_cast<std::size_t>(length) > kSourceCapacity ? kSourceCapacity : static_cast<std::size_t>(length));
    as::AssembleOptions options;
    options.fileIn = "program.asm";
    result = as::assemble(std::string_view(source, n), options);
    std::memset(lineOfAddress, 0, sizeof lineOfAddress);
    for (const as::ListingEntry& e : result.listing) {
        if (e.address >= 0 && e.address < 256) lineOfAddress[e.address] = e.sourceLine;
    }
    collectDiagnostics(std::string_view(source, n));
    selected = nullptr;
    zorviWebSetText(result.console.data(), result.console.size());
    return result.status;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zw_asm_image() { return result.image.data(); }

EMSCRIPTEN_KEEPALIVE int zw_asm_line_of_address(int address) {
    return address >= 0 && address < 256 ? lineOfAddress[address] : 0;
}

EMSCRIPTEN_KEEPALIVE int zw_asm_diagnostic_count() { return static_cast<int>(diagnostics.size()); }

// Selects diagnostic i for the accessors below and puts its message in the
// text buffer.
EMSCRIPTEN_KEEPALIVE void zw_asm_diagnostic(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= diagnostics.size()) return;
    selected = &diagnostics[static_cast<std::size_t>(i)];
    zorviWebSetText(selected->message.data(), selected->message.size());
}

EMSCRIPTEN_KEEPALIVE int zw_asm_diagnostic_line() { return selected ? selected->line : 0; }
EMSCRIPTEN_KEEPALIVE int zw_asm_diagnostic_column() { return selected ? selected->column : 0; }
EMSCRIPTEN_KEEPALIVE int zw_asm_diagnostic_is_error() { return selected && selected->error ? 1 : 0; }

}  // extern "C"

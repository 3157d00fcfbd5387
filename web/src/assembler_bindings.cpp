// The page's assembler: the source the page writes into a static buffer,
// assembled in memory by the assembler core (no "debug.asm", no file), with
// what the page shows of the result: the console text, the image, the map
// from code addresses back to source lines, and the diagnostics.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

// The text buffer that machine.cpp hands to the page.
void zorviWebSetText(const char* bytes, std::size_t len);

namespace {

namespace as = zorvi::assembler;

constexpr std::size_t kSourceCapacity = 1u << 20;
char source[kSourceCapacity];
// The longest source assembled: the assembler's result and its diagnostics
// take a few hundred bytes a line, so a source of a million empty lines
// (which fits the buffer) would take far more memory than a page should.
// No program comes near it: the machine holds 256 bytes of code.
constexpr std::size_t kMaxSourceLines = 200000;

as::AssembleResult result;  // its diagnostics are the page's list: every error and warning
int lineOfAddress[256] = {};
const as::Diagnostic* selected = nullptr;

std::string tooLong(std::size_t n) {
    return "the source is " + std::to_string(n) + " bytes long, and the page assembles at most " +
           std::to_string(kSourceCapacity) + " bytes";
}

// Empty when the source has at most kMaxSourceLines lines (the last one
// with or without its line end).
std::string tooManyLines(std::string_view text) {
    std::size_t lines = !text.empty() && text.back() != '\n' ? 1 : 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos && lines <= kMaxSourceLines;
         at = text.find('\n', at + 1))
        ++lines;
    if (lines <= kMaxSourceLines) return {};
    return "the source has more than " + std::to_string(kMaxSourceLines) + " lines, and the page assembles at most " +
           std::to_string(kMaxSourceLines);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zw_source_buffer() { return source; }
EMSCRIPTEN_KEEPALIVE int zw_source_capacity() { return static_cast<int>(kSourceCapacity); }

// Assembles the first `length` bytes of the source buffer. Returns 0 for a
// good assembly, else the assembler's status; the console text is in the
// text buffer.
EMSCRIPTEN_KEEPALIVE int zw_assemble(int length) {
    const std::size_t n = length < 0 ? 0 : static_cast<std::size_t>(length);
    const std::string refusal = n > kSourceCapacity ? tooLong(n) : tooManyLines(std::string_view(source, n));
    if (!refusal.empty()) {
        result = as::AssembleResult{};
        result.status = zorvi::exit_status::kFailure;
        as::Diagnostic refused;
        refused.severity = as::Severity::kError;
        refused.line = 1;
        refused.column = 1;
        refused.message = refusal;
        result.diagnostics.push_back(std::move(refused));
        std::memset(lineOfAddress, 0, sizeof lineOfAddress);
        selected = nullptr;
        zorviWebSetText(refusal.data(), refusal.size());
        return result.status;
    }
    as::AssembleOptions options;
    options.fileIn = "program.asm";
    result = as::assemble(std::string_view(source, n), options);
    std::memset(lineOfAddress, 0, sizeof lineOfAddress);
    for (const as::ListingEntry& e : result.listing) {
        if (e.address >= 0 && e.address < 256) lineOfAddress[e.address] = e.sourceLine;
    }
    selected = nullptr;
    zorviWebSetText(result.console.data(), result.console.size());
    return result.status;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zw_asm_image() { return result.image.data(); }

EMSCRIPTEN_KEEPALIVE int zw_asm_line_of_address(int address) {
    return address >= 0 && address < 256 ? lineOfAddress[address] : 0;
}

EMSCRIPTEN_KEEPALIVE int zw_asm_diagnostic_count() { return static_cast<int>(result.diagnostics.size()); }

// Selects diagnostic i for the accessors below and puts its message in the
// text buffer.
EMSCRIPTEN_KEEPALIVE void zw_asm_diagnostic(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= result.diagnostics.size()) return;
    selected = &result.diagnostics[static_cast<std::size_t>(i)];
    zorviWebSetText(selected->message.data(), selected->message.size());
}

EMSCRIPTEN_KEEPALIVE int zw_asm_diagnostic_line() { return selected ? selected->line : 0; }
EMSCRIPTEN_KEEPALIVE int zw_asm_diagnostic_column() { return selected ? selected->column : 0; }
EMSCRIPTEN_KEEPALIVE int zw_asm_diagnostic_is_error() { return selected && selected->severity == as::Severity::kError ? 1 : 0; }

}  // extern "C"

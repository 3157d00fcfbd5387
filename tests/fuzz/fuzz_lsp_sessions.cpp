// zorviLSP on a fuzzed source: a session opens it, edits it now and then,
// and asks one request about it. The first 4 bytes choose the request, its
// position, the edit and the position encoding; the rest is the source.
// Every reply must be one JSON object, the request must be answered, and
// nothing may throw or fault.
//
// Each execution assembles its source (once more after an edit) and
// publishes its diagnostics: this target runs at the assembler's pace.
// The messages themselves are fuzz_lsp's.
//
// The servers live from one execution to the next, initialized once, as a
// client keeps its server. A session opens its document over the one the
// session before left open: opening a document again replaces its text,
// version and reading, so that the server answers as if it had never been
// open.
#include <cstdint>
#include <string>
#include <string_view>

#include "lsp_messages.h"
#include "server.h"

using fuzzlsp::checkReplies;
using fuzzlsp::jsonString;

namespace {

zorvi::lsp::Server& server(bool utf8) {
    static zorvi::lsp::Server servers[2];
    static bool ready = false;
    if (!ready) {
        servers[0].handle(fuzzlsp::kInitialize);
        servers[1].handle(fuzzlsp::kInitializeUtf8);
        ready = true;
    }
    return servers[utf8 ? 1 : 0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::string_view control(reinterpret_cast<const char*>(data), 4);
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(control[k]); };
    zorvi::lsp::Server& s = server(b(3) & 1);
    checkReplies(s.handle(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///f.asm","version":1,"text":)" +
                          jsonString(text) + "}}}"),
                 false);
    // An edit first, now and then, so that requests meet an edited text.
    if (b(3) & 4) {
        const std::string range = "{\"start\":" + fuzzlsp::position(b(1), b(2)) + ",\"end\":" + fuzzlsp::position(b(2), b(1)) + "}";
        checkReplies(s.handle(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///f.asm","version":2},"contentChanges":[{"range":)" +
                              range + ",\"text\":" + jsonString(text.substr(0, b(3) % 8)) + "}]}}"),
                     false);
    }
    checkReplies(s.handle(fuzzlsp::request("file:///f.asm", control, text)), true);
    return 0;
}

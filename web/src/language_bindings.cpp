// The page's language service: the same protocol layer as zorviLSP, one
// JSON-RPC message in and the JSON array of the messages it sends back out,
// and the vocabulary of the language for the editor's colours and reference.
#include <emscripten/emscripten.h>

#include <string>

#include "server.h"

namespace {

zorvi::lsp::Server server;
std::string replies;  // the last answer, alive until the next call
std::string facts;

}  // namespace

extern "C" {

// `message` is one JSON-RPC message (UTF-8, NUL-terminated): initialize,
// textDocument/didOpen, didChange, hover, completion, ... Returns a JSON
// array of the messages the server sends back (responses and
// textDocument/publishDiagnostics), valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* zw_lsp(const char* message) {
    replies = "[";
    for (const std::string& reply : server.handle(message ? message : "")) {
        if (replies.size() > 1) replies += ',';
        replies += reply;
    }
    replies += ']';
    return replies.c_str();
}

// The mnemonics (each with its forms: code, size, trace text, operand,
// effect, flags), the directives, the registers, the comment character, the
// ports and the token kinds, as JSON.
EMSCRIPTEN_KEEPALIVE const char* zw_language_facts() {
    if (facts.empty()) facts = zorvi::lsp::languageFactsJson();
    return facts.c_str();
}

}

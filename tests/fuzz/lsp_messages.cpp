/*
 * Builds the JSON-RPC text that the LSP targets send and judges what comes back. The initialize
 * messages carry id 0 and request() puts id 1, the one checkReplies looks for, so an initialize
 * reply cannot pass for an answer. Fuzzed text goes through jsonString before it is spliced into a
 * message.
 */
#include "lsp_messages.h"

#include <nlohmann/json.hpp>

#include "fuzz_support.h"

namespace fuzzlsp {

using nlohmann::json;

const char kInitialize[] =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{},"initializationOptions":{"inlayHints":true}}})";
const char kInitializeUtf8[] =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{"general":{"positionEncodings":["utf-8"]}},"initializationOptions":{"inlayHints":true}}})";

// With `request` false an empty list passes. The id is matched as text: the comma after it keeps
// id 10 from matching, and the escaped quotes inside JSON strings cannot imitate the key.
void checkReplies(const std::vector<std::string>& replies, bool request) {
    bool answered = false;
    for (const std::string& r : replies) {
        if (r.empty() || r[0] != '{' || !json::accept(r)) fuzzsupport::fuzzFail("a reply is no JSON object");
        // The server writes its keys in order: "error" or nothing, then
        // "id", then "jsonrpc".
        if (r.find("\"id\":1,\"jsonrpc\"") != std::string::npos) answered = true;
    }
    if (request && !answered) fuzzsupport::fuzzFail("a request went unanswered");
}

// Returns the text with its quotes. Bytes that are not UTF-8 become U+FFFD, where dump's default
// handler would throw.
std::string jsonString(std::string_view text) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string position(std::uint8_t line, std::uint8_t character) {
    return "{\"line\":" + std::to_string(line % 24) + ",\"character\":" + std::to_string(character % 48) + "}";
}

std::string request(const std::string& uri, std::string_view control, std::string_view text) {
    // A missing control byte reads as 0, so an empty control asks for a hover at 0:0.
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(k < control.size() ? control[k] : 0); };
    static const char* const kMethods[] = {
        "textDocument/hover",          "textDocument/completion",   "textDocument/definition",
        "textDocument/references",     "textDocument/rename",       "textDocument/documentSymbol",
        "textDocument/semanticTokens/full", "textDocument/codeAction", "textDocument/formatting",
        "textDocument/inlayHint",      "completionItem/resolve",
    };
    const std::string method = kMethods[b(0) % (sizeof kMethods / sizeof kMethods[0])];
    const std::string doc = "{\"uri\":" + jsonString(uri) + "}";
    // The end swaps the two bytes, so a range may run backwards: 5 and 3 give 5:3 to 3:5.
    const std::string range = "{\"start\":" + position(b(1), b(2)) + ",\"end\":" + position(b(2), b(1)) + "}";
    // The + 1 avoids a modulus of zero on empty text and keeps `from` within what substr accepts.
    const std::size_t from = b(1) % (text.size() + 1);
    std::string params = "{\"textDocument\":" + doc + "}";
    if (method == "completionItem/resolve")
        params = "{\"label\":\"x\",\"data\":{\"mnemonic\":" + jsonString(text.substr(from, 4)) + "}}";
    else if (method == "textDocument/rename")
        params = "{\"textDocument\":" + doc + ",\"position\":" + position(b(1), b(2)) + ",\"newName\":" +
                 jsonString(text.substr(from, b(2) % 14)) + "}";
    else if (method == "textDocument/references")
        params = "{\"textDocument\":" + doc + ",\"position\":" + position(b(1), b(2)) +
                 ",\"context\":{\"includeDeclaration\":" + (b(3) & 2 ? "true" : "false") + "}}";
    else if (method == "textDocument/codeAction" || method == "textDocument/inlayHint")
        params = "{\"textDocument\":" + doc + ",\"range\":" + range + ",\"context\":{\"diagnostics\":[]}}";
    else if (method == "textDocument/hover" || method == "textDocument/completion" || method == "textDocument/definition")
        params = "{\"textDocument\":" + doc + ",\"position\":" + position(b(1), b(2)) + "}";
    return "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"" + method + "\",\"params\":" + params + "}";
}

}  // namespace fuzzlsp

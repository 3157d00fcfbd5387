// zorviLSP's protocol layer on anything a client could send. The first
// byte chooses how the rest is read:
//   even: raw bytes, through the framing reader and, whole, as one message;
//   odd:  a session on a document: 4 bytes that choose a request, its
//         position and an edit before it, then the document's text.
// Every reply must be one JSON object that answers the request's id, and
// nothing may throw or fault.
//
// The servers live from one execution to the next, initialized once, as a
// client keeps its server: a session opens its document and closes it
// again, and raw bytes that could change a server's state (a method that
// opens, edits or closes a document, initializes, shuts down or exits,
// or any escape, behind which such a name could hide) go to a server of
// their own. So every execution meets the same server, and the set-up of
// one (about half the cost of a short message) is paid once.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "framing.h"
#include "fuzz_support.h"
#include "server.h"

using fuzzsupport::fuzzFail;
using nlohmann::json;

namespace {

const char kInitialize[] = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{},"initializationOptions":{"inlayHints":true}}})";

// Each reply is one JSON object; the request with id 1, when there is one,
// is answered (the server writes its keys in order: "error" or nothing,
// then "id", then "jsonrpc").
void checkReplies(const std::vector<std::string>& replies, bool request) {
    bool answered = false;
    for (const std::string& r : replies) {
        if (r.empty() || r[0] != '{' || !json::accept(r)) fuzzFail("a reply is no JSON object");
        if (r.find("\"id\":1,\"jsonrpc\"") != std::string::npos) answered = true;
    }
    if (request && !answered) fuzzFail("a request went unanswered");
}

// Could these bytes, read as messages, change the state of a server?
bool mayChangeState(std::string_view bytes) {
    for (const char* word : {"did", "initialize", "shutdown", "exit", "\\"})
        if (bytes.find(word) != std::string_view::npos) return true;
    return false;
}

void rawOn(zorvi::lsp::Server& server, std::string_view bytes) {
    checkReplies(server.handle(bytes), false);
    zorvi::lsp::MessageReader reader;
    reader.feed(bytes.substr(0, bytes.size() / 2));
    reader.feed(bytes.substr(bytes.size() / 2));
    std::string message;
    for (int n = 0; n < 64; ++n) {
        const auto status = reader.next(message);
        if (status == zorvi::lsp::MessageReader::Status::kNeedMore) break;
        if (status == zorvi::lsp::MessageReader::Status::kMessage) checkReplies(server.handle(message), false);
    }
}

zorvi::lsp::Server& serverFor(bool utf8);

void raw(std::string_view bytes) {
    if (!mayChangeState(bytes)) {
        rawOn(serverFor(false), bytes);
        return;
    }
    zorvi::lsp::Server server;
    server.handle(kInitialize);
    rawOn(server, bytes);
}

std::string position(std::uint8_t line, std::uint8_t character) {
    return "{\"line\":" + std::to_string(line % 24) + ",\"character\":" + std::to_string(character % 48) + "}";
}

// A JSON string of any bytes, those that are no UTF-8 replaced, as a
// client's JSON would carry them.
std::string quoted(std::string_view text) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// One server per position encoding, initialized once: a session opens its
// document, asks, and closes it again, which leaves the server as it was.
zorvi::lsp::Server& serverFor(bool utf8) {
    static zorvi::lsp::Server servers[2];
    static bool ready = false;
    if (!ready) {
        servers[0].handle(kInitialize);
        servers[1].handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{"general":{"positionEncodings":["utf-8"]}},"initializationOptions":{"inlayHints":true}}})");
        // A document that raw requests can name, as the seeds do.
        for (zorvi::lsp::Server& server : servers)
            server.handle(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a.asm","version":1,"text":"$N 3\n#l\n\tmov $N,r0\n\tdec r0\n\tjnz #l\n\tstop\nEND\n"}}})");
        ready = true;
    }
    return servers[utf8 ? 1 : 0];
}

void session(std::string_view control, std::string_view text) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(k < control.size() ? control[k] : 0); };
    zorvi::lsp::Server& server = serverFor(b(3) & 1);
    const std::string doc = R"({"uri":"file:///f.asm")";
    checkReplies(server.handle(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///f.asm","version":1,"text":)" +
                               quoted(text) + "}}}"),
                 false);
    const std::string range = "{\"start\":" + position(b(1), b(2)) + ",\"end\":" + position(b(2), b(1)) + "}";
    const std::size_t from = b(1) % (text.size() + 1);
    // An edit first, now and then, so that requests meet an edited text.
    if (b(3) & 4)
        checkReplies(server.handle(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///f.asm","version":2},"contentChanges":[{"range":)" +
                                   range + ",\"text\":" + quoted(text.substr(0, b(3) % 8)) + "}]}}"),
                     false);
    static const char* const kMethods[] = {
        "textDocument/hover",          "textDocument/completion",   "textDocument/definition",
        "textDocument/references",     "textDocument/rename",       "textDocument/documentSymbol",
        "textDocument/semanticTokens/full", "textDocument/codeAction", "textDocument/formatting",
        "textDocument/inlayHint",      "completionItem/resolve",
    };
    const std::string method = kMethods[b(0) % (sizeof kMethods / sizeof kMethods[0])];
    std::string params = "{\"textDocument\":" + doc + "}}";
    if (method == "completionItem/resolve")
        params = "{\"label\":\"x\",\"data\":{\"mnemonic\":" + quoted(text.substr(from, 4)) + "}}";
    else if (method == "textDocument/rename")
        params = "{\"textDocument\":" + doc + "},\"position\":" + position(b(1), b(2)) + ",\"newName\":" +
                 quoted(text.substr(from, b(2) % 14)) + "}";
    else if (method == "textDocument/references")
        params = "{\"textDocument\":" + doc + "},\"position\":" + position(b(1), b(2)) +
                 ",\"context\":{\"includeDeclaration\":" + (b(3) & 2 ? "true" : "false") + "}}";
    else if (method == "textDocument/codeAction" || method == "textDocument/inlayHint")
        params = "{\"textDocument\":" + doc + "},\"range\":" + range + ",\"context\":{\"diagnostics\":[]}}";
    else if (method == "textDocument/hover" || method == "textDocument/completion" || method == "textDocument/definition")
        params = "{\"textDocument\":" + doc + "},\"position\":" + position(b(1), b(2)) + "}";
    checkReplies(server.handle("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"" + method + "\",\"params\":" + params + "}"), true);
    checkReplies(server.handle(R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":"file:///f.asm"}}})"), false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        raw(bytes);
    } else {
        const std::size_t controlSize = bytes.size() < 4 ? bytes.size() : 4;
        if (controlSize == 0) return 0;
        session(bytes.substr(0, controlSize), bytes.substr(controlSize));
    }
    return 0;
}

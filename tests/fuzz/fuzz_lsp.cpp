// zorviLSP's protocol layer on anything a client could send. The first
// byte chooses how the rest is read:
//   even: raw bytes, through the framing reader and, whole, as one message;
//   odd:  a request on one of the documents the server holds: 4 bytes
//         choose the document, the request, its position and range, and
//         the rest gives a new name or a mnemonic.
// Every reply must be one JSON object that answers the request's id, and
// nothing may throw or fault. Sources of every shape are
// fuzz_lsp_sessions' (and, below the server, the assembler's targets').
//
// The servers live from one execution to the next, initialized once with
// their documents open, as a client keeps its server. Requests change
// nothing there; raw bytes that could change a server's state (a method
// that opens, edits or closes a document, initializes, shuts down or
// exits, or any escape, behind which such a name could hide) go to a fresh
// server of their own, a copy of one initialized once. So every execution
// meets the same server, and its set-up (about half the cost of a short
// message) is paid once.
#include <cstdint>
#include <string>
#include <string_view>

#include "framing.h"
#include "lsp_messages.h"
#include "server.h"

using fuzzlsp::checkReplies;

namespace {

// The documents the shared servers hold: a loop with a variable and a
// label, a subroutine with comments and text beyond ASCII (a column takes
// two UTF-16 units for the last character), and mistakes that come with
// quick fixes.
const char* const kDocuments[][2] = {
    {"file:///a.asm", "$N 3\n#l\n\tmov $N,r0\n\tdec r0\n\tjnz #l\n\tstop\nEND\n"},
    {"file:///b.asm", "/ cuenta atr\xc3\xa1s \xe2\x82\xac \xf0\x9f\x98\x80\n$CUENTA 5\n#bucle\n\tmov $CUENTA,r0 / contador\n"
                      "\tcall #sub\n\tjmp #bucle\n#sub\n\tout 0\n\tret\nEND\n"},
    {"file:///c.asm", "$V 0x10\n\tmov r0,r5\n\tout r0,(1)\n\tmov (r1)+,r0\n\tjmp #nowhere\n\tjns skip\n#skip\n\tstop\n"},
};
constexpr std::size_t kDocumentCount = sizeof kDocuments / sizeof kDocuments[0];

zorvi::lsp::Server& shared(bool utf8) {
    static zorvi::lsp::Server servers[2];
    static bool ready = false;
    if (!ready) {
        servers[0].handle(fuzzlsp::kInitialize);
        servers[1].handle(fuzzlsp::kInitializeUtf8);
        for (zorvi::lsp::Server& server : servers)
            for (const auto& [uri, text] : kDocuments)
                server.handle(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":)" +
                              fuzzlsp::jsonString(uri) + ",\"version\":1,\"text\":" + fuzzlsp::jsonString(text) + "}}}");
        ready = true;
    }
    return servers[utf8 ? 1 : 0];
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

void raw(std::string_view bytes) {
    if (!mayChangeState(bytes)) {
        rawOn(shared(false), bytes);
        return;
    }
    // A fresh server, initialized: a copy of one initialized once.
    static const zorvi::lsp::Server initialized = [] {
        zorvi::lsp::Server server;
        server.handle(fuzzlsp::kInitialize);
        return server;
    }();
    zorvi::lsp::Server server = initialized;
    rawOn(server, bytes);
}

void request(std::string_view control, std::string_view text) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(k < control.size() ? control[k] : 0); };
    const char* uri = kDocuments[(b(3) >> 3) % kDocumentCount][0];
    checkReplies(shared(b(3) & 1).handle(fuzzlsp::request(uri, control, text)), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        raw(bytes);
    } else {
        const std::size_t controlSize = bytes.size() < 4 ? bytes.size() : 4;
        request(bytes.substr(0, controlSize), bytes.substr(controlSize));
    }
    return 0;
}

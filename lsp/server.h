// The Language Server Protocol (3.17) around the language service, as a
// pure function of messages: one JSON-RPC message's text in, the texts of
// the messages to send back out (responses and notifications). zorviLSP
// frames them on standard input and output; the web page calls it directly.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zorvi/language.h"

namespace zorvi::lsp {

// A copy of a server is a server in the same state (its documents'
// readings are made again when first asked for).
class Server {
public:
    // Replies to one message (its content, without the header).
    std::vector<std::string> handle(std::string_view message);

    // After the "exit" notification: the host ends with exitStatus().
    bool exitRequested() const { return exitRequested_; }
    // 0 when "shutdown" came before "exit", else 1.
    int exitStatus() const { return shutdown_ ? 0 : 1; }

    // The most bytes of open documents kept at once.
    static constexpr std::size_t kDocumentBytesLimit = 64u << 20;
    // The most changes one textDocument/didChange may carry.
    static constexpr std::size_t kMaxChangesPerMessage = 1000;

private:
    struct Reply;
    // `params` is the request's nlohmann::json parameters, a type this
    // header leaves to server.cpp.
    void dispatch(const std::string& method, const void* params, Reply& reply);

    bool initialized_ = false;
    bool shutdown_ = false;
    bool exitRequested_ = false;
    bool inlayHints_ = false;
    language::Encoding encoding_ = language::Encoding::kUtf16;
    std::map<std::string, language::Document> documents_;
};

// The language's vocabulary for editors, as JSON: every mnemonic with its
// forms (code, size, trace text, operand, effect, flags), the directive,
// the registers, the comment character, the ports, the token kinds.
std::string languageFactsJson();

}  // namespace zorvi::lsp

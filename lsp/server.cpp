// The protocol's messages, read and written with nlohmann/json, over the
// language service. Every answer is a response to the request's id or a
// notification; nothing a client sends ends the server but "exit".
#include "server.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "instruction_docs.h"

namespace zorvi::lsp {

using nlohmann::json;
namespace lang = zorvi::language;

namespace {

// JSON-RPC and LSP error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;
// The parameters were well formed but the service refused the work, as when a rename returns an
// error.
constexpr int kRequestFailed = -32803;

// What a handler found wrong with its parameters.
struct ParamsError {
    // Sent unchanged as the code of the error response. When a notification's handler throws,
    // handle() sends no error, so code and text are dropped.
    int code;
    std::string message;
};

// An object built member by member, each value moved in. nlohmann's
// initializer lists make every member a two-element array first and copy
// every nested value at each level: a diagnostic took about forty
// allocations that way, and a response copied its whole result.
class Object {
public:
    // For a named Object filled in several statements, such as a completion item. A key added
    // twice keeps its first value, since emplace does not overwrite.
    template <typename Key>
    Object& add(const Key& key, json value) & {
        object_.emplace(key, std::move(value));
        return *this;
    }
    // For a chain on a temporary: the result stays an rvalue, which the conversion to json below
    // requires.
    template <typename Key>
    Object&& add(const Key& key, json value) && {
        object_.emplace(key, std::move(value));
        return std::move(*this);
    }
    // Moves the finished object out instead of copying it. A named Object therefore has to be
    // passed with std::move, and is spent afterwards.
    operator json() && { return std::move(object_); }

private:
    json object_ = json::object();
};

std::string dump(const json& j) {
    // Text cut at a byte limit may end inside a UTF-8 sequence: replaced, never thrown.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

json errorResponse(const json& id, int code, const std::string& message) {
    return Object().add("jsonrpc", "2.0").add("id", id).add("error", Object().add("code", code).add("message", message));
}

json notification(const char* method, json params) {
    return Object().add("jsonrpc", "2.0").add("method", method).add("params", std::move(params));
}

// The diagnostics of a document that is no longer read.
json noDiagnostics(const std::string& uri) {
    // A published list replaces the client's earlier one for the same uri, so an empty array is
    // what clears the old marks.
    return notification("textDocument/publishDiagnostics", Object().add("uri", uri).add("diagnostics", json::array()));
}

json markdown(const std::string& text) { return Object().add("kind", "markdown").add("value", text); }

json showError(const std::string& message) {
    return notification("window/showMessage", Object().add("type", 1).add("message", message));
}

// Missing names and values that are no object give a shared null rather than an exception, so
// lookups can be chained through absent levels. An explicit null looks the same as a missing
// member. The result refers into `object`, which must outlive it.
const json& member(const json& object, const char* name) {
    static const json kNull;
    if (!object.is_object()) return kNull;
    const auto it = object.find(name);
    return it == object.end() ? kNull : *it;
}

// The parser stores 5 as an unsigned number and -5 as a signed one, so comparing type() with
// number_integer alone would refuse 5. is_number_integer() accepts both, and leaves the range to
// requiredInt().
const json& required(const json& object, const char* name, json::value_t type) {
    const json& value = member(object, name);
    const bool ok = value.type() == type ||
                    (type == json::value_t::number_integer && value.is_number_integer());
    if (!ok) throw ParamsError{kInvalidParams, std::string("`") + name + "` is missing or of the wrong type"};
    return value;
}

// Accepts 0 to 2^30 inclusive. An unsigned value is capped at 2^30 + 1 before the cast: 2^64 - 1
// would otherwise turn into -1, while here it becomes 1073741825 and is refused as out of range
// just the same.
int requiredInt(const json& object, const char* name) {
    const json& value = required(object, name, json::value_t::number_integer);
    constexpr long long kLargest = 1 << 30;
    const long long v = value.is_number_unsigned() ? static_cast<long long>(std::min<std::uint64_t>(value.get<std::uint64_t>(), kLargest + 1))
                                                   : value.get<long long>();
    if (v < 0 || v > kLargest) throw ParamsError{kInvalidParams, std::string("`") + name + "` is out of range"};
    return static_cast<int>(v);
}

std::string uriOf(const json& params) {
    return required(required(params, "textDocument", json::value_t::object), "uri", json::value_t::string).get<std::string>();
}

}  // namespace

// What dispatch() leaves for handle() to send. A null result is a valid answer, as for a hover
// with nothing to show. After a ParamsError the result is dropped, but notifications already
// collected are still sent.
struct Server::Reply {
    json id;                // of the request; null for a notification
    // True when the message has an id member, even a null one, so this and not `id` tells a
    // request from a notification.
    bool isRequest = false;
    json result;            // null unless set
    std::vector<json> notifications;
};

namespace {

// Positions between the editor's columns and the service's bytes.
struct Converter {
    // A reference, so conversions follow the document's current text through a series of edits.
    // The converter must not be used once the document is erased.
    const lang::Document& doc;
    lang::Encoding encoding;

    // The column depends on the text of the line: in UTF-16 an é at the start is one unit but two
    // bytes, so character 1 is byte column 2.
    lang::Position in(const json& p) const {
        const int line = requiredInt(p, "line");
        const int character = requiredInt(p, "character");
        return {line, doc.byteColumn(line, character, encoding)};
    }
    // The unnamed int only tells this overload from the position one, since both take json;
    // callers pass 0.
    lang::Range in(const json& r, int) const {
        return {in(required(r, "start", json::value_t::object)), in(required(r, "end", json::value_t::object))};
    }
    json out(const lang::Position& p) const {
        return Object().add("line", p.line).add("character", doc.unitColumn(p.line, p.column, encoding));
    }
    json out(const lang::Range& r) const { return Object().add("start", out(r.start)).add("end", out(r.end)); }
    json out(const lang::TextEdit& e) const { return Object().add("range", out(e.range)).add("newText", e.newText); }
    // In the protocol 1 is an error and 2 a warning; a severity other than kError is sent as a
    // warning.
    json out(const lang::Diagnostic& d) const { return diagnostic(d.range, d.severity == lang::Severity::kError ? 1 : 2, d.message); }
    json diagnostic(const lang::Range& r, int severity, const std::string& message) const {
        return Object().add("range", out(r)).add("severity", severity).add("source", "zorvi").add("message", message);
    }
};

// The most diagnostics sent for one document, as many as VS Code shows of
// one file: a source with a mistake on every line of a megabyte would
// otherwise cost a response of many megabytes on every keystroke.
constexpr std::size_t kMaxPublished = 1000;

json publishDiagnostics(const std::string& uri, const lang::Document& doc, lang::Encoding encoding) {
    const Converter c{doc, encoding};
    json list = json::array();
    const std::vector<lang::Diagnostic> all = lang::diagnostics(doc);
    // One place more than the limit, for the closing notice.
    list.get_ref<json::array_t&>().reserve(std::min(all.size(), kMaxPublished + 1));
    for (std::size_t i = 0; i < all.size() && i < kMaxPublished; ++i) list.push_back(c.out(all[i]));
    // With 1500 diagnostics the first 1000 are sent, then an entry of severity 3 (information)
    // saying that 500 more are not shown. It is an empty range at the start of the first one left
    // out.
    if (all.size() > kMaxPublished) {
        const lang::Position at = all[kMaxPublished].range.start;
        list.push_back(c.diagnostic(lang::Range{at, at}, 3, std::to_string(all.size() - kMaxPublished) + " more diagnostics not shown"));
    }
    return notification("textDocument/publishDiagnostics",
                        Object().add("uri", uri).add("version", doc.version()).add("diagnostics", std::move(list)));
}

// The token legend follows the order of kTokenKindNames, and semantic tokens are sent as numbers
// into it, so the names and the enumerators of the token kind must keep the same order. Sync kind
// 2 lets the client send edits of ranges, which didChange applies. Inlay hints are announced even
// when switched off; their handler then returns an empty list.
json capabilities(lang::Encoding encoding) {
    json tokenTypes = json::array();
    for (const char* name : lang::kTokenKindNames) tokenTypes.push_back(name);
    return {
        {"positionEncoding", encoding == lang::Encoding::kUtf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
        {"hoverProvider", true},
        {"completionProvider", {{"triggerCharacters", {"$", "#"}}, {"resolveProvider", true}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"renameProvider", true},
        {"documentSymbolProvider", true},
        {"semanticTokensProvider",
         {{"legend", {{"tokenTypes", tokenTypes}, {"tokenModifiers", {"declaration"}}}}, {"full", true}}},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
        {"documentFormattingProvider", true},
        {"inlayHintProvider", true},
    };
}

// LSP's CompletionItemKind numbers.
int completionKind(lang::CompletionKind k) {
    switch (k) {
        case lang::CompletionKind::kMnemonic: return 14;   // Keyword
        case lang::CompletionKind::kDirective: return 14;  // Keyword
        case lang::CompletionKind::kRegister: return 6;    // Variable
        case lang::CompletionKind::kLabel: return 18;      // Reference
        case lang::CompletionKind::kVariable: return 21;   // Constant
        case lang::CompletionKind::kPort: return 12;       // Value
    }
    // Kind 1 is plain text, reached by a value that is none of the enumerators above.
    return 1;
}

}  // namespace

// Fills `reply` for one method or throws ParamsError. The order of the tests matters: methods
// without an open document come first, then unknown methods are turned away, then didOpen, which
// may create the document; what follows needs a uri, and after didClose an open document too. A
// new document method needs an entry in kDocumentMethods as well as a branch: without the entry it
// is unknown, without the branch its request is answered with null.
void Server::dispatch(const std::string& method, const void* paramsPointer, Reply& reply) {
    const json& params = *static_cast<const json*>(paramsPointer);
    if (method == "initialize") {
        const json& encodings = member(member(member(params, "capabilities"), "general"), "positionEncodings");
        // UTF-16 is the protocol's default when the client names no encodings. UTF-8 is taken
        // wherever it stands in the list, so ["utf-16", "utf-8"] gives UTF-8.
        encoding_ = lang::Encoding::kUtf16;
        if (encodings.is_array())
            for (const json& e : encodings)
                if (e == "utf-8") encoding_ = lang::Encoding::kUtf8;
        // Hints stay off unless the option is the boolean true; another type counts as off and is
        // no error.
        const json& hints = member(member(params, "initializationOptions"), "inlayHints");
        inlayHints_ = hints.is_boolean() && hints.get<bool>();
        initialized_ = true;
        reply.result = {{"capabilities", capabilities(encoding_)},
                        {"serverInfo", {{"name", "zorviLSP"}, {"version", ZORVI_VERSION}}}};
        return;
    }
    if (method == "shutdown") {
        // From here on handle() refuses everything but exit, and exitStatus() becomes 0.
        shutdown_ = true;
        reply.result = nullptr;
        return;
    }
    // Nothing to do for these; one that carries an id gets a null result. A cancel finds nothing
    // to stop, because each message is handled to its end before the next.
    if (method == "initialized" || method == "$/cancelRequest" || method == "$/setTrace" ||
        method == "textDocument/didSave" || method == "workspace/didChangeConfiguration")
        return;

    if (method == "completionItem/resolve") {
        // The item's own fields come back, with the mnemonic's forms added;
        // nothing else of what the client sent is echoed (it could be
        // nested deeper than any writer should follow).
        if (!params.is_object()) throw ParamsError{kInvalidParams, "a completion item is an object"};
        reply.result = json::object();
        for (const char* field : {"label", "kind", "detail"}) {
            const json& value = member(params, field);
            if (value.is_string() || value.is_number_integer()) reply.result[field] = value;
        }
        const json& mnemonic = member(member(params, "data"), "mnemonic");
        if (mnemonic.is_string()) {
            // The mnemonic goes back too, so the returned item can be resolved again.
            reply.result["data"] = Object().add("mnemonic", mnemonic);
            const std::string doc = lang::mnemonicDocumentation(mnemonic.get<std::string>());
            if (!doc.empty()) reply.result["documentation"] = markdown(doc);
        }
        return;
    }
    static const char* const kDocumentMethods[] = {
        "textDocument/didOpen",    "textDocument/didChange",      "textDocument/didClose",
        "textDocument/hover",      "textDocument/completion",     "textDocument/definition",
        "textDocument/references", "textDocument/rename",         "textDocument/documentSymbol",
        "textDocument/codeAction", "textDocument/formatting",     "textDocument/inlayHint",
        "textDocument/semanticTokens/full",
    };
    // Tested before the uri is read, so an unknown method is reported as such and not as a missing
    // `textDocument`. An unknown notification is dropped, since notifications get no response.
    if (std::find(std::begin(kDocumentMethods), std::end(kDocumentMethods), method) == std::end(kDocumentMethods)) {
        if (reply.isRequest) throw ParamsError{kMethodNotFound, "unknown method " + method};
        return;
    }
    if (method == "textDocument/didOpen") {
        const json& item = required(params, "textDocument", json::value_t::object);
        const std::string uri = required(item, "uri", json::value_t::string).get<std::string>();
        std::string text = required(item, "text", json::value_t::string).get<std::string>();
        const int version = member(item, "version").is_number_integer() ? requiredInt(item, "version") : 0;
        // Counts the new text and the other open documents, but not an older text under the same
        // uri, which would be replaced. With 40 MiB open elsewhere, a text of 30 MiB makes 70 and
        // is refused; exactly 64 MiB is accepted.
        std::size_t held = text.size();
        for (const auto& [name, doc] : documents_)
            if (name != uri) held += doc.text().size();
        if (held > kDocumentBytesLimit) {
            reply.notifications.push_back(showError("zorviLSP: too many bytes of open documents; " + uri + " is not read"));
            return;
        }
        lang::Document& doc = documents_[uri];
        doc.setText(std::move(text), version);
        reply.notifications.push_back(publishDiagnostics(uri, doc, encoding_));
        return;
    }
    const std::string uri = uriOf(params);
    const auto found = documents_.find(uri);
    if (method == "textDocument/didClose") {
        if (found != documents_.end()) documents_.erase(found);
        // Sent even when the document was not open, so marks the client may still show for it are
        // cleared.
        reply.notifications.push_back(noDiagnostics(uri));
        return;
    }
    // Also reached after a didOpen was refused or a document was dropped for too many changes: its
    // later changes are ignored, and requests on it get an error.
    if (found == documents_.end()) {
        if (!reply.isRequest) return;
        throw ParamsError{kInvalidParams, "the document " + uri + " is not open"};
    }
    // References to map elements stay valid until the element is erased, so `doc` and the
    // converter hold for the rest of the method, except in the branch that drops the document.
    lang::Document& doc = found->second;
    const Converter c{doc, encoding_};

    if (method == "textDocument/didChange") {
        const json& changes = required(params, "contentChanges", json::value_t::array);
        // Each change costs a pass over the text: a message of many thousands
        // on a large document would hold the server for minutes. The
        // document is dropped, since its text is no longer the client's.
        if (changes.size() > kMaxChangesPerMessage) {
            // Ends the life of `doc` and of what `c` refers to; from here to the return only
            // `uri`, a copy, is used.
            documents_.erase(found);
            reply.notifications.push_back(noDiagnostics(uri));
            reply.notifications.push_back(showError("zorviLSP: more than " + std::to_string(kMaxChangesPerMessage) +
                                                    " changes in one message; " + uri + " is closed, open it again"));
            return;
        }
        // Summed once before the loop, since the changes touch only this document.
        std::size_t others = 0;
        for (const auto& [name, d] : documents_)
            if (name != uri) others += d.text().size();
        // Changes apply in order, and each range is read against the text the earlier ones left:
        // after a first change inserts "ab" at the start of a line, character 2 in the next change
        // is the place right after it.
        for (const json& change : changes) {
            const std::string& text = required(change, "text", json::value_t::string).get_ref<const std::string&>();
            if (member(change, "range").is_object()) {
                const lang::Range r = c.in(member(change, "range"), 0);
                // An upper bound on the size after the edit, tested before the edit is made: the
                // bytes it replaces are not subtracted.
                if (others + doc.text().size() + text.size() > kDocumentBytesLimit)
                    throw ParamsError{kInvalidParams, "too many bytes of open documents"};
                doc.edit(r, text);
            } else {
                // Without a range the text replaces the whole document, so the present size does
                // not count. The old version number is kept until the one in the message is read
                // below.
                if (others + text.size() > kDocumentBytesLimit) throw ParamsError{kInvalidParams, "too many bytes of open documents"};
                doc.setText(text, doc.version());
            }
        }
        // Set before publishing, so the diagnostics carry the version of the text they describe.
        // Without a number the document keeps its version.
        const json& version = member(member(params, "textDocument"), "version");
        if (version.is_number_integer()) doc.setVersion(requiredInt(member(params, "textDocument"), "version"));
        reply.notifications.push_back(publishDiagnostics(uri, doc, encoding_));
        return;
    }
    // The methods below only answer questions, so without an id to answer to their work is
    // skipped.
    if (!reply.isRequest) return;

    if (method == "textDocument/hover") {
        lang::Hover h;
        // When the service finds nothing the result stays null, the protocol's answer for no
        // hover.
        if (lang::hover(doc, c.in(required(params, "position", json::value_t::object)), h))
            reply.result = Object().add("contents", markdown(h.markdown)).add("range", c.out(h.range));
        return;
    }
    if (method == "textDocument/completion") {
        json items = json::array();
        for (const lang::CompletionItem& item :
             lang::completion(doc, c.in(required(params, "position", json::value_t::object)))) {
            Object j;
            j.add("label", item.label).add("kind", completionKind(item.kind)).add("detail", item.detail);
            if (!item.documentation.empty()) j.add("documentation", markdown(item.documentation));
            // completionItem/resolve reads this member back to find the mnemonic's documentation;
            // other kinds have nothing to resolve.
            if (item.kind == lang::CompletionKind::kMnemonic) j.add("data", Object().add("mnemonic", item.label));
            items.push_back(std::move(j));
        }
        reply.result = Object().add("isIncomplete", false).add("items", std::move(items));
        return;
    }
    if (method == "textDocument/definition") {
        lang::Range r;
        if (lang::definition(doc, c.in(required(params, "position", json::value_t::object)), r))
            reply.result = Object().add("uri", uri).add("range", c.out(r));
        return;
    }
    if (method == "textDocument/references") {
        // A missing or non-boolean flag counts as false: the declaration is then not asked for.
        const json& include = member(member(params, "context"), "includeDeclaration");
        reply.result = json::array();
        for (const lang::Range& r : lang::references(doc, c.in(required(params, "position", json::value_t::object)),
                                                     include.is_boolean() && include.get<bool>()))
            reply.result.push_back(Object().add("uri", uri).add("range", c.out(r)));
        return;
    }
    if (method == "textDocument/rename") {
        const std::string newName = required(params, "newName", json::value_t::string).get<std::string>();
        const lang::RenameResult r =
            lang::rename(doc, c.in(required(params, "position", json::value_t::object)), newName);
        // A refused rename sends the service's own reason to the client and no edits at all.
        if (!r.ok) throw ParamsError{kRequestFailed, r.error};
        json edits = json::array();
        for (const lang::TextEdit& e : r.edits) edits.push_back(c.out(e));
        reply.result = Object().add("changes", Object().add(uri, std::move(edits)));
        return;
    }
    if (method == "textDocument/documentSymbol") {
        reply.result = json::array();
        for (const lang::Symbol& s : lang::documentSymbols(doc))
            reply.result.push_back(Object()
                                       .add("name", s.name)
                                       .add("detail", s.detail)
                                       .add("kind", s.kind == lang::SymbolKind::kLabel ? 20 : 14)  // Key, Constant
                                       .add("range", c.out(s.range))
                                       .add("selectionRange", c.out(s.selectionRange)));
        return;
    }
    if (method == "textDocument/semanticTokens/full") {
        json data = json::array();
        int line = 0, start = 0;
        for (const lang::Token& t : lang::semanticTokens(doc)) {
            const int tokenStart = doc.unitColumn(t.range.start.line, t.range.start.column, encoding_);
            const int tokenEnd = doc.unitColumn(t.range.end.line, t.range.end.column, encoding_);
            // An empty token is left out before `line` and `start` change, so the next one is
            // still measured from the last token sent.
            if (tokenEnd <= tokenStart) continue;
            const int deltaLine = t.range.start.line - line;
            data.push_back(deltaLine);
            data.push_back(deltaLine == 0 ? tokenStart - start : tokenStart);
            data.push_back(tokenEnd - tokenStart);
            data.push_back(static_cast<int>(t.kind));
            // A set of bits over the legend's modifiers: bit 0 is "declaration", the only one.
            data.push_back(t.definition ? 1 : 0);
            line = t.range.start.line;
            start = tokenStart;
        }
        reply.result = Object().add("data", std::move(data));
        return;
    }
    if (method == "textDocument/codeAction") {
        reply.result = json::array();
        // Each action carries its finished edit and the diagnostic it belongs to. json::array is
        // spelled out because braces around a single json value can be taken as a copy of it
        // rather than a list of one.
        for (const lang::CodeAction& a : lang::codeActions(doc, c.in(required(params, "range", json::value_t::object), 0)))
            reply.result.push_back(
                Object()
                    .add("title", a.title)
                    .add("kind", "quickfix")
                    .add("isPreferred", a.preferred)
                    .add("diagnostics", json::array({c.out(a.diagnostic)}))
                    .add("edit", Object().add("changes", Object().add(uri, json::array({c.out(a.edit)})))));
        return;
    }
    if (method == "textDocument/formatting") {
        reply.result = json::array();
        for (const lang::TextEdit& e : lang::format(doc)) reply.result.push_back(c.out(e));
        return;
    }
    if (method == "textDocument/inlayHint") {
        reply.result = json::array();
        // Returns before the range is read, so with hints off even a request without a range gets
        // the empty list.
        if (!inlayHints_) return;
        for (const lang::InlayHint& h : lang::inlayHints(doc, c.in(required(params, "range", json::value_t::object), 0)))
            reply.result.push_back(Object().add("position", c.out(h.position)).add("label", h.label).add("paddingLeft", true));
        return;
    }
}

// Checks the message's form, then the state of the session, and only then calls dispatch(). The
// response comes first in the returned list, followed by notifications; an empty list means there
// is nothing to send.
std::vector<std::string> Server::handle(std::string_view message) {
    std::vector<std::string> out;
    // The last argument turns exceptions off: broken JSON gives a discarded value, tested next.
    json request = json::parse(message.begin(), message.end(), nullptr, false);
    if (request.is_discarded()) {
        out.push_back(dump(errorResponse(nullptr, kParseError, "the message is no JSON")));
        return out;
    }
    if (!request.is_object()) {
        // A JSON-RPC batch, which is an array, ends here too.
        out.push_back(dump(errorResponse(nullptr, kInvalidRequest, "a message is one JSON object")));
        return out;
    }
    // `id` and `method` refer into `request` or to the shared null, so `request` must stay
    // unchanged while they are in use.
    const json& id = member(request, "id");
    const json& method = member(request, "method");
    const bool hasId = request.contains("id");
    // A fractional number such as 1.5 is refused as well. The error carries a null id, as this one
    // cannot be repeated back.
    if (hasId && !id.is_string() && !id.is_number_integer() && !id.is_null()) {
        out.push_back(dump(errorResponse(nullptr, kInvalidRequest, "an id is a number or a string")));
        return out;
    }
    if (!method.is_string()) {
        // A response to a request of ours (the server sends none) or junk.
        if (hasId && (request.contains("result") || request.contains("error"))) return out;
        out.push_back(dump(errorResponse(hasId ? id : json(nullptr), kInvalidRequest, "a request names its method")));
        return out;
    }
    const std::string name = method.get<std::string>();
    Reply reply;
    reply.isRequest = hasId;
    reply.id = id;
    const json& params = member(request, "params");
    try {
        // Tested before the session's state, so exit works even before initialize or after
        // shutdown. It gets no response, even with an id.
        if (name == "exit") {
            exitRequested_ = true;
            return out;
        }
        if (!initialized_ && name != "initialize") {
            if (hasId) out.push_back(dump(errorResponse(id, kServerNotInitialized, "the server is not initialized")));
            return out;
        }
        if (shutdown_) {
            if (hasId) out.push_back(dump(errorResponse(id, kInvalidRequest, "the server is shut down")));
            return out;
        }
        // Notifications starting with "$/" may be ignored under the protocol; a request of that
        // kind goes on to dispatch(), which answers it or reports an unknown method.
        if (!hasId && name.compare(0, 2, "$/") == 0) return out;
        dispatch(name, &params, reply);
    } catch (const ParamsError& e) {
        if (hasId) out.push_back(dump(errorResponse(id, e.code, e.message)));
        // What was collected before the throw is still sent, after the error.
        for (const json& n : reply.notifications) out.push_back(dump(n));
        return out;
    } catch (const json::exception& e) {
        // An error thrown by the json library becomes a response instead of ending the server.
        if (hasId) out.push_back(dump(errorResponse(id, kInvalidParams, e.what())));
        return out;
    }
    if (hasId) out.push_back(dump(Object().add("jsonrpc", "2.0").add("id", id).add("result", std::move(reply.result))));
    for (const json& n : reply.notifications) out.push_back(dump(n));
    return out;
}

// Goes through the whole instruction table once for each mnemonic, so mnemonics keep the order of
// instructionMnemonics() and forms that of the table.
std::string languageFactsJson() {
    json mnemonics = json::array();
    for (const std::string& m : instructionMnemonics()) {
        json forms = json::array();
        for (const InstructionRow& row : kInstructionRows) {
            if (mnemonicOf(row.sourceTemplate) != m) continue;
            const InstructionEffect e = describeInstruction(row.code);
            forms.push_back({{"form", row.sourceTemplate},
                             {"code", row.code},
                             {"size", codeInfo(row.code).size},
                             {"trace", traceTextShowing(row, "n")},
                             {"operand", operandKindText(row.operand)},
                             {"effect", e.effect},
                             {"flags", e.flags}});
        }
        mnemonics.push_back({{"name", m}, {"forms", forms}});
    }
    json tokenKinds = json::array();
    for (const char* name : lang::kTokenKindNames) tokenKinds.push_back(name);
    // The comment character is made a string first, because the library would write a bare char as
    // a number.
    return dump({{"mnemonics", mnemonics},
                 {"directives", {kEndDirective}},
                 {"registers", registerNames()},
                 {"comment", std::string(1, kCommentChar)},
                 {"ports", kPortCount},
                 {"tokenKinds", tokenKinds}});
}

}  // namespace zorvi::lsp

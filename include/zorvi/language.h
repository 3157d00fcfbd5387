// The language service: what an editor asks about one assembly source, for
// one version of its text, answered from the assembler's own reading
// (assemble(), its diagnostics and tokens) and the instruction table.
// Pure: text in, answers out; no JSON, no files. zorviLSP and the web page
// put the protocol around it.
//
// Positions here are 0-based lines and 0-based byte offsets within the line
// (a line ends at '\n'). Document converts them to and from the columns
// that editors count in (UTF-16 code units or UTF-8 bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zorvi/assembler.h"

namespace zorvi::language {

struct Position {
    int line = 0;    // 0-based
    int column = 0;  // 0-based byte offset within the line
};

struct Range {
    Position start;
    Position end;  // just past the last byte
};

bool operator==(const Position& a, const Position& b);
bool operator==(const Range& a, const Range& b);

// What an editor counts a column in.
enum class Encoding { kUtf16, kUtf8 };

struct TextEdit {
    Range range;
    std::string newText;
};

enum class Severity { kError, kWarning };

struct Diagnostic {
    Range range;
    Severity severity = Severity::kError;
    std::string message;
    std::vector<TextEdit> fixes;  // one per "did you mean", in the message's order
};

enum class TokenKind { kMnemonic, kDirective, kRegister, kNumber, kVariable, kLabel, kComment, kInvalid };

// The names editors know the token kinds by, indexed by TokenKind.
extern const char* const kTokenKindNames[8];

struct Token {
    Range range;  // on one line
    TokenKind kind = TokenKind::kInvalid;
    bool definition = false;  // the definition of a variable or label
};

struct Hover {
    Range range;           // the token hovered
    std::string markdown;  // what is shown
};

enum class CompletionKind { kMnemonic, kDirective, kRegister, kLabel, kVariable, kPort };

struct CompletionItem {
    std::string label;       // as offered ("MOV", "#LOOP", "R0", "3")
    CompletionKind kind = CompletionKind::kMnemonic;
    std::string detail;      // one line: the forms, a value, an address
    std::string documentation;  // markdown, may be empty
};

enum class SymbolKind { kLabel, kVariable };

struct Symbol {
    std::string name;  // as the table holds it: "$COUNT", "#LOOP"
    SymbolKind kind = SymbolKind::kLabel;
    std::string detail;  // "= 5" or "address 12"
    Range range;         // the whole defining line
    Range selectionRange;  // the name on it
};

struct CodeAction {
    std::string title;
    Diagnostic diagnostic;  // the one it mends
    TextEdit edit;
    bool preferred = false;  // the first suggestion of its diagnostic
};

struct InlayHint {
    Position position;  // after the instruction, before a comment
    std::string label;  // "@12: D0 05"
};

struct RenameResult {
    bool ok = false;
    std::string error;  // why it is refused, when !ok
    std::vector<TextEdit> edits;
};

// The largest source the service reads, as the web page's editor holds: a
// longer document is kept for its edits but answered with one diagnostic
// that says so, since every answer costs a few hundred times its bytes.
inline constexpr std::size_t kMaxSourceBytes = 1u << 20;

// One open document: its text and version, and the assembler's reading of
// that version, made when first asked for and kept until the text changes.
class Document {
public:
    explicit Document(std::string text = {}, int version = 0);
    // A copy has the same text and version; its reading is made again when
    // first asked for.
    Document(const Document& other);
    Document& operator=(const Document& other);
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;

    const std::string& text() const { return text_; }
    int version() const { return version_; }
    void setText(std::string text, int version);
    // Replaces `range` (clamped to the text) with `text`.
    void edit(const Range& range, std::string_view text);
    void setVersion(int version) { version_ = version; }

    int lineCount() const { return static_cast<int>(lineStarts_.size()); }
    // Line `line` without its '\n' (and without a '\r' before it); empty past the end.
    std::string_view line(int line) const;
    // The byte offset in text() of a position, clamped to the text.
    std::size_t offsetOf(const Position& p) const;

    // Editor columns and bytes: `units` columns of `encoding` into line
    // `line` as a byte offset (clamped to the line, never inside a UTF-8
    // sequence), and back.
    int byteColumn(int line, int units, Encoding encoding) const;
    int unitColumn(int line, int byteColumn, Encoding encoding) const;

    // The assembler's reading of this version (with diagnostics and tokens);
    // for a text over kMaxSourceBytes, an empty reading with one error.
    const assembler::AssembleResult& analysis() const;

private:
    void indexLines();

    // The last conversion of columns, from which the next one on the same
    // line goes on: a walk along a line (its tokens in order) costs the
    // line's length once, not once per token.
    struct ColumnMark {
        int line = -1;
        std::size_t byte = 0;
        int units = 0;
    };
    ColumnMark markFrom(int line, std::size_t byteLimit, int unitLimit, Encoding encoding) const;

    std::string text_;
    int version_ = 0;
    std::vector<std::size_t> lineStarts_;
    mutable ColumnMark mark_;
    mutable std::unique_ptr<assembler::AssembleResult> analysis_;
};

std::vector<Diagnostic> diagnostics(const Document& doc);
// In line and column order, never overlapping, each on one line.
std::vector<Token> semanticTokens(const Document& doc);
// false when there is nothing to tell at `at`.
bool hover(const Document& doc, const Position& at, Hover& out);
// Mnemonics come with their forms as documentation (mnemonicDocumentation),
// which a client may also ask for one item at a time.
std::vector<CompletionItem> completion(const Document& doc, const Position& at);
// Every form of `mnemonic` (any case) with its code, size and effect, as a
// markdown table; empty for a word that is no mnemonic.
std::string mnemonicDocumentation(const std::string& mnemonic);
// The definition of the variable or label at `at`; false if none.
bool definition(const Document& doc, const Position& at, Range& out);
std::vector<Range> references(const Document& doc, const Position& at, bool includeDefinition);
// `newName` with or without its "$" or "#"; folded to capitals as the
// assembler folds it.
RenameResult rename(const Document& doc, const Position& at, const std::string& newName);
std::vector<Symbol> documentSymbols(const Document& doc);
// The quick fixes of the diagnostics that touch `range`.
std::vector<CodeAction> codeActions(const Document& doc, const Range& range);
// The examples' layout: variables, labels and comment lines in column 1,
// instructions after a tab, comments after them aligned. No edit when the
// layout would change what the source assembles to.
std::vector<TextEdit> format(const Document& doc);
// Each instruction's address and bytes, for the lines of `range`.
std::vector<InlayHint> inlayHints(const Document& doc, const Range& range);

}  // namespace zorvi::language

// The answers of the language service, each taken from the assembler's
// reading of the document (its diagnostics, tokens, symbols, listing and
// image) and from the instruction table.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "instruction_docs.h"
#include "instruction_set.h"
#include "symbol_entry.h"
#include "zorvi/language.h"

namespace zorvi::language {

const char* const kTokenKindNames[8] = {"mnemonic", "directive", "register", "number",
                                        "variable", "label",     "comment",  "invalid"};

namespace {

namespace as = zorvi::assembler;

// The longest name the table keeps, its "$" or "#" included.
constexpr std::size_t kLongestName = kNombreSize - 1;

Range rangeOf(const as::SourceToken& t) {
    const int column = static_cast<int>(t.offset);
    return {{t.line - 1, column}, {t.line - 1, column + static_cast<int>(t.length)}};
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The token keeps only its place, so its text is cut from the document's line. An offset at or
// past the line's end gives an empty string, since `substr` would throw beyond the end; a length
// that runs over is clipped.
std::string tokenText(const Document& doc, const as::SourceToken& t) {
    const std::string_view l = doc.line(t.line - 1);
    if (t.offset >= l.size()) return {};
    return std::string(l.substr(t.offset, t.length));
}

// The token at `at`: one that holds it, or else one that ends just there
// (the cursor right after a word).
const as::SourceToken* tokenAt(const Document& doc, const Position& at) {
    // A token that holds the cursor wins at once, and one that merely ends there is kept in
    // reserve. With tokens at columns 2-5 and 5-8, a cursor at 5 gets the second.
    const as::SourceToken* touching = nullptr;
    for (const as::SourceToken& t : doc.analysis().tokens) {
        if (t.line - 1 != at.line) continue;
        const Range r = rangeOf(t);
        if (r.start.column <= at.column && at.column < r.end.column) return &t;
        if (r.end.column == at.column) touching = &t;
    }
    return touching;
}

// Only the table's side is folded here, so `name` must already be in upper case. The pointer leads
// into `r` and lasts no longer than it; null means the name has no entry.
const as::Symbol* symbolNamed(const as::AssembleResult& r, const std::string& name) {
    for (const as::Symbol& s : r.symbols)
        if (upper(s.nombre) == name) return &s;
    return nullptr;
}

// The instruction the last pass placed for source line `line` (0-based).
const as::ListingEntry* instructionOfLine(const as::AssembleResult& r, int line) {
    for (const as::ListingEntry& e : r.listing)
        if (e.sourceLine == line + 1) return &e;
    return nullptr;
}

// The mask keeps the low byte, so two digits and the end mark fit the buffer: 300 is 0x12C and
// prints "2C".
std::string hex2(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFFu);
    return buffer;
}

std::string binary8(unsigned value) {
    std::string bits;
    for (int b = 7; b >= 0; --b) bits += (value >> b) & 1u ? '1' : '0';
    return bits;
}

// "5 = 0x05 = 0b00000101".
std::string byteForms(unsigned value) {
    // All three forms show the same low byte. A variable's value outside 0 to 255 wraps: 300 reads
    // 44 = 0x2C = 0b00101100, and -1, cast to unsigned by the caller, reads 255.
    return std::to_string(value & 0xFFu) + " = 0x" + hex2(value) + " = 0b" + binary8(value);
}

// Stops at the end of the 256-byte image, so two bytes asked for at 255 give one. The address
// becomes an index unchecked below, so it must not be negative.
std::string bytesAt(const as::AssembleResult& r, int address, int size) {
    std::string out;
    for (int i = 0; i < size && address + i < 256; ++i) {
        if (i) out += ' ';
        out += hex2(r.image[static_cast<std::size_t>(address + i)]);
    }
    return out;
}

// Builds the Markdown card of one instruction form. Empty flags or an empty trace carry meaning
// here and are put in words; the trace is written with "n" for the operand, which the last line
// then explains.
std::string describeRow(const InstructionRow& row) {
    const CodeInfo& info = codeInfo(row.code);
    const InstructionEffect e = describeInstruction(row.code);
    std::string md = "**`" + std::string(row.sourceTemplate) + "`**: code " + std::to_string(row.code) + " (0x" +
                     hex2(row.code) + "), " + std::to_string(info.size) + (info.size == 1 ? " byte" : " bytes") + "\n\n";
    md += "- effect: " + e.effect + "\n";
    md += "- flags: " + (e.flags.empty() ? std::string("left alone") : e.flags) + "\n";
    const std::string trace = traceTextShowing(row, "n");
    md += "- trace: " + (trace.empty() ? std::string("none (the run ends)") : "`" + trace + "`") + "\n";
    if (row.operand != OperandKind::kNone) md += "- operand n: " + std::string(operandKindText(row.operand)) + "\n";
    return md;
}

// Joins the forms in table order. The comparison is exact, so the mnemonic must be in the case
// `mnemonicOf` gives; a name without rows yields an empty string.
std::string mnemonicForms(const std::string& mnemonic) {
    std::string forms;
    for (const InstructionRow& row : kInstructionRows) {
        if (mnemonicOf(row.sourceTemplate) != mnemonic) continue;
        if (!forms.empty()) forms += " · ";
        forms += row.sourceTemplate;
    }
    return forms;
}

// Gives one table row for each form of the mnemonic. An unknown name would still give the two
// heading lines, which is why `mnemonicDocumentation` checks the name first.
std::string mnemonicTable(const std::string& mnemonic) {
    std::string md = "| form | code | bytes | effect |\n|---|---:|:---:|---|\n";
    for (const InstructionRow& row : kInstructionRows) {
        if (mnemonicOf(row.sourceTemplate) != mnemonic) continue;
        md += "| `" + std::string(row.sourceTemplate) + "` | " + std::to_string(row.code) + " | " +
              std::to_string(codeInfo(row.code).size) + " | " + describeInstruction(row.code).effect + " |\n";
    }
    return md;
}

// Prefers the exact form the line assembled to, found through the listing and the byte in the
// image. Without one, as on a line that did not assemble, it shows every form of the mnemonic.
std::string hoverMnemonic(const Document& doc, const as::SourceToken& t) {
    const as::AssembleResult& r = doc.analysis();
    const std::string mnemonic = upper(tokenText(doc, t));
    if (const as::ListingEntry* e = instructionOfLine(r, t.line - 1)) {
        const std::uint8_t code = r.image[static_cast<std::size_t>(e->address)];
        const CodeInfo& info = codeInfo(code);
        // The code comes from the image and the word from the text, so they must agree before the
        // single form is shown; otherwise the full table below answers.
        if (info.isInstruction && mnemonicOf(info.sourceTemplate) == mnemonic) {
            for (const InstructionRow& row : kInstructionRows) {
                if (row.code != code) continue;
                return describeRow(row) + "\nat address " + std::to_string(e->address) + ": " +
                       bytesAt(r, e->address, e->size);
            }
        }
    }
    return "**" + mnemonic + "**\n\n" + mnemonicTable(mnemonic);
}

// The symbol's first character decides the card: `#` is read as an address into the image,
// anything else as a variable's value. A symbol missing from the table is reported as not defined,
// not passed over.
std::string hoverSymbol(const Document& doc, const as::SourceToken& t) {
    const as::AssembleResult& r = doc.analysis();
    if (t.symbol.empty()) return {};
    const as::Symbol* s = symbolNamed(r, t.symbol);
    const bool label = t.symbol[0] == '#';
    if (!s) return "`" + t.symbol + "`: not defined";
    std::string md = "`" + t.symbol + "`";
    if (label) {
        // The mask keeps the address inside the 256-byte image: 260 would read address 4.
        const int address = s->valor & 0xFF;
        const int size = codeInfo(r.image[static_cast<std::size_t>(address)]).size;
        md += ": label, address " + std::to_string(address) + " (0x" + hex2(address) + ")";
        md += "\n\nbytes there: " + bytesAt(r, address, size);
        const CodeInfo& info = codeInfo(r.image[static_cast<std::size_t>(address)]);
        // The byte at a label can be something other than an instruction code, so the template is
        // added only when the table knows it as one.
        if (info.isInstruction) md += std::string(" (`") + info.sourceTemplate + "`)";
    } else {
        md += ": variable, value " + std::to_string(s->valor);
        md += "\n\nas a byte: " + byteForms(static_cast<unsigned>(s->valor));
    }
    // Source lines count from 1, so a value of 0 or less names no line and is left out.
    if (s->sourceLine > 0) md += "\n\ndefined on line " + std::to_string(s->sourceLine);
    return md;
}

// Tries three readings in turn: the value of a variable defined on the same line, the operand byte
// in the image, and last the digits themselves. The first two show what the assembler made of the
// number, so they go before the text.
std::string hoverNumber(const Document& doc, const as::SourceToken& t) {
    const as::AssembleResult& r = doc.analysis();
    const std::string text = tokenText(doc, t);
    // A number on a variable's line is its value; in an instruction, it is
    // the operand byte the pass wrote.
    for (const as::SourceToken& other : r.tokens) {
        if (other.line == t.line && other.kind == as::TokenKind::kVariable && other.definition) {
            if (const as::Symbol* s = symbolNamed(r, other.symbol))
                return "`" + text + "`: the value of `" + other.symbol + "`, " + std::to_string(s->valor) +
                       "\n\nas a byte: " + byteForms(static_cast<unsigned>(s->valor));
        }
    }
    if (const as::ListingEntry* e = instructionOfLine(r, t.line - 1)) {
        // The operand is the second byte of a two-byte instruction. For one placed at 255 that
        // byte would lie outside the image, so the digits are used instead.
        if (e->size == 2 && e->address + 1 < 256)
            return "`" + text + "`: " + byteForms(r.image[static_cast<std::size_t>(e->address + 1)]);
    }
    // Not assembled: the digits as they stand, taken modulo 256.
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return {};
        // Taking the remainder at each digit keeps a number of any length from overflowing: "300"
        // goes 3, 30, then 300 % 256 = 44. A character that is no decimal digit ends with an empty
        // text, which `hover` turns into no answer.
        value = (value * 10 + static_cast<unsigned>(c - '0')) % 256;
    }
    return "`" + text + "`: " + byteForms(static_cast<unsigned>(value));
}

}  // namespace

std::vector<Diagnostic> diagnostics(const Document& doc) {
    std::vector<Diagnostic> out;
    for (const as::Diagnostic& d : doc.analysis().diagnostics) {
        Diagnostic x;
        const int line = std::max(d.line - 1, 0);
        x.range = {{line, static_cast<int>(d.range.startByte)}, {line, static_cast<int>(d.range.endByte)}};
        x.severity = d.severity == as::Severity::kError ? Severity::kError : Severity::kWarning;
        x.message = d.message;
        // A fix carries only byte columns, so it is placed on its diagnostic's line.
        for (const as::Fix& f : d.fixes)
            x.fixes.push_back({{{line, static_cast<int>(f.range.startByte)}, {line, static_cast<int>(f.range.endByte)}},
                               f.replacement});
        out.push_back(std::move(x));
    }
    return out;
}

std::vector<Token> semanticTokens(const Document& doc) {
    std::vector<Token> out;
    Position last{-1, 0};
    for (const as::SourceToken& t : doc.analysis().tokens) {
        // A token that starts before the last kept one ends is dropped: after columns 2-6, one at
        // 4-8 goes and one at 6-8 stays.
        const Range r = rangeOf(t);
        // Kept in order and apart, as editors need them.
        if (r.start.line < last.line || (r.start.line == last.line && r.start.column < last.column)) continue;
        if (r.end.column <= r.start.column) continue;
        Token x;
        x.range = r;
        // The kinds are carried over by number, so both enums must list them in the same order; a
        // kind added to one must be added at the same place in the other.
        x.kind = static_cast<TokenKind>(static_cast<int>(t.kind));
        x.definition = t.definition;
        out.push_back(x);
        last = r.end;
    }
    return out;
}

// `out` is written only on success. Kinds without a case leave the text empty and answer false, as
// does a number or symbol whose helper finds nothing to say.
bool hover(const Document& doc, const Position& at, Hover& out) {
    const as::SourceToken* t = tokenAt(doc, at);
    if (!t) return false;
    std::string md;
    switch (t->kind) {
        case as::TokenKind::kMnemonic: md = hoverMnemonic(doc, *t); break;
        case as::TokenKind::kDirective: md = "**END**: the end of the source; nothing after it is assembled"; break;
        case as::TokenKind::kVariable:
        case as::TokenKind::kLabel: md = hoverSymbol(doc, *t); break;
        case as::TokenKind::kNumber: md = hoverNumber(doc, *t); break;
        default: break;
    }
    if (md.empty()) return false;
    out.range = rangeOf(*t);
    out.markdown = std::move(md);
    return true;
}

// Works from the text left of the cursor: first the word being typed, then whether it stands in a
// comment, then the mnemonic before it. These choose between names of one sigil, mnemonics, and
// operands.
std::vector<CompletionItem> completion(const Document& doc, const Position& at) {
    const as::AssembleResult& r = doc.analysis();
    const std::string_view text = doc.line(at.line);
    // A column outside the line is brought to its nearest end, so the indexing below stays in
    // bounds: -3 becomes 0, and 50 on a line of 10 bytes becomes 10.
    const std::size_t cursor = std::min(static_cast<std::size_t>(std::max(at.column, 0)), text.size());
    std::size_t wordStart = cursor;
    // Walks back to a blank, comma or parenthesis. In " A,$to" with the cursor at 6 it stops after
    // the comma, so the word starts at 3 and is "$to".
    while (wordStart > 0) {
        const char c = text[wordStart - 1];
        if (c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')') break;
        --wordStart;
    }
    std::vector<CompletionItem> items;
    // Column 1 holds the definitions, whose names are the user's to choose.
    if (wordStart == 0) return items;
    const std::string_view word = text.substr(wordStart, cursor - wordStart);
    // A slash begins a comment, where nothing is offered; this looks at the word itself and the
    // loop below at the text before it.
    if (word.find('/') != std::string_view::npos) return items;
    for (std::size_t i = 0; i < wordStart; ++i)
        if (text[i] == '/') return items;  // inside a comment

    std::string mnemonic;  // of the line, when one stands before the word
    // The mnemonic must end at or before the word, so one still being typed does not count and
    // mnemonics are still offered for it.
    for (const as::SourceToken& t : r.tokens)
        if (t.line - 1 == at.line && t.kind == as::TokenKind::kMnemonic && t.offset + t.length <= wordStart)
            mnemonic = upper(tokenText(doc, t));

    const bool wantsVariable = !word.empty() && word[0] == '$';
    const bool wantsLabel = !word.empty() && word[0] == '#';
    // Lists the symbols whose first character is `sigil`, in table order. Addresses are masked to
    // a byte as in the hover, while variables show their full value.
    auto addSymbols = [&](char sigil, CompletionKind kind) {
        for (const as::Symbol& s : r.symbols) {
            if (s.nombre.empty() || s.nombre[0] != sigil) continue;
            CompletionItem item;
            item.label = s.nombre;
            item.kind = kind;
            item.detail = sigil == '#' ? "label, address " + std::to_string(s.valor & 0xFF)
                                       : "variable, value " + std::to_string(s.valor);
            items.push_back(std::move(item));
        }
    };
    // A typed sigil settles the kind, even with no mnemonic on the line. The rest of the word does
    // not narrow the list, so it holds every name with that sigil.
    if (wantsVariable || wantsLabel) {
        addSymbols(wantsVariable ? '$' : '#', wantsVariable ? CompletionKind::kVariable : CompletionKind::kLabel);
        return items;
    }
    if (mnemonic.empty()) {
        // The same for every source: made once.
        static const std::vector<CompletionItem> kMnemonicItems = [] {
            std::vector<CompletionItem> list;
            for (const std::string& m : instructionMnemonics())
                list.push_back({lower(m), CompletionKind::kMnemonic, mnemonicForms(m), ""});
            list.push_back({lower(kEndDirective), CompletionKind::kDirective, "the end of the source", ""});
            return list;
        }();
        // The shared list is constant and is copied into the answer, so what a caller does to its
        // items never reaches later calls.
        items.insert(items.end(), kMnemonicItems.begin(), kMnemonicItems.end());
        return items;
    }
    // An operand: the registers of this mnemonic's forms, the names, and
    // for IN and OUT the ports.
    for (const std::string& reg : registerNames()) {
        bool inForms = false;
        // One form that names the register among its operands is enough to offer it. All the forms
        // are searched because what is already typed after the mnemonic is not considered.
        for (const InstructionRow& row : kInstructionRows)
            if (mnemonicOf(row.sourceTemplate) == mnemonic && operandsOf(row.sourceTemplate).find(reg) != std::string::npos)
                inForms = true;
        if (inForms) items.push_back({lower(reg), CompletionKind::kRegister, "register", ""});
    }
    // Both flags gather over all forms of the mnemonic, so a single form with an operand brings in
    // the names, and a single one with a port brings in the port numbers.
    bool takesOperand = false, takesPort = false;
    for (const InstructionRow& row : kInstructionRows) {
        if (mnemonicOf(row.sourceTemplate) != mnemonic) continue;
        takesOperand = takesOperand || row.operand != OperandKind::kNone;
        takesPort = takesPort || row.operand == OperandKind::kPort;
    }
    if (takesOperand) {
        addSymbols('$', CompletionKind::kVariable);
        addSymbols('#', CompletionKind::kLabel);
    }
    if (takesPort)
        for (int p = 0; p < kPortCount; ++p) items.push_back({std::to_string(p), CompletionKind::kPort, "port " + std::to_string(p), ""});
    return items;
}

// Takes the name in any case. An unknown one gives an empty string and not a table with only its
// heading.
std::string mnemonicDocumentation(const std::string& mnemonic) {
    const std::string m = upper(mnemonic);
    for (const std::string& known : instructionMnemonics())
        if (known == m) return mnemonicTable(m);
    return {};
}

// Compares the assembler's symbol for each token, not the text as typed. If a name is defined more
// than once the first definition answers, and `out` is left alone when there is none.
bool definition(const Document& doc, const Position& at, Range& out) {
    const as::SourceToken* t = tokenAt(doc, at);
    if (!t || t->symbol.empty()) return false;
    for (const as::SourceToken& d : doc.analysis().tokens) {
        if (d.definition && d.symbol == t->symbol) {
            out = rangeOf(d);
            return true;
        }
    }
    return false;
}

// Gives the uses in token order. The definition is itself one of the matching tokens, so it must
// be left out explicitly when the caller does not want it.
std::vector<Range> references(const Document& doc, const Position& at, bool includeDefinition) {
    std::vector<Range> out;
    const as::SourceToken* t = tokenAt(doc, at);
    if (!t || t->symbol.empty()) return out;
    const std::string symbol = t->symbol;
    for (const as::SourceToken& u : doc.analysis().tokens)
        if (u.symbol == symbol && (includeDefinition || !u.definition)) out.push_back(rangeOf(u));
    return out;
}

namespace {

// What must stay the same when only names or the layout change: the
// program, and with `sameDiagnostics` the lines and kinds of the
// diagnostics too (a rename may rightly change them: a suggestion names a
// label, which then counts as used).
bool assemblesAlike(const as::AssembleResult& a, const as::AssembleResult& b, bool sameDiagnostics) {
    // Symbols are compared by position and value, never by name, since a rename changes the names.
    // This relies on both tables listing them in the same order.
    if (a.status != b.status || a.image != b.image || a.symbols.size() != b.symbols.size()) return false;
    for (std::size_t i = 0; i < a.symbols.size(); ++i)
        if (a.symbols[i].valor != b.symbols[i].valor) return false;
    if (!sameDiagnostics) return true;
    if (a.diagnostics.size() != b.diagnostics.size()) return false;
    // Messages and columns are not compared: a layout change moves the columns without changing
    // what is reported.
    for (std::size_t i = 0; i < a.diagnostics.size(); ++i)
        if (a.diagnostics[i].severity != b.diagnostics[i].severity || a.diagnostics[i].line != b.diagnostics[i].line)
            return false;
    return true;
}

// Edits are applied from the end of the text to its start, because their offsets refer to the
// unchanged document. With edits at 4 and 20, doing 20 first leaves offset 4 valid whatever length
// the new text has. The edits must not overlap.
std::string applyEdits(const Document& doc, std::vector<TextEdit> edits) {
    std::sort(edits.begin(), edits.end(), [&](const TextEdit& x, const TextEdit& y) {
        return doc.offsetOf(x.range.start) > doc.offsetOf(y.range.start);
    });
    std::string text = doc.text();
    for (const TextEdit& e : edits) {
        const std::size_t from = doc.offsetOf(e.range.start), to = doc.offsetOf(e.range.end);
        text.replace(from, to - from, e.newText);
    }
    return text;
}

as::AssembleResult assembleText(const std::string& text) {
    as::AssembleOptions options;
    return as::assemble(text, options);
}

}  // namespace

// Checks the name in steps from cheap to costly: sigil, length, characters, collisions, and last a
// trial assembly. Each refusal puts its reason in `error` and leaves no edits to apply.
RenameResult rename(const Document& doc, const Position& at, const std::string& newName) {
    RenameResult result;
    const as::SourceToken* t = tokenAt(doc, at);
    if (!t || t->symbol.empty()) {
        result.error = "there is no variable or label here to rename";
        return result;
    }
    const char sigil = t->symbol[0];
    std::string name = newName;
    // The sigil may be given or left out: for a variable, "total" becomes "$total" and "#total" is
    // refused, as a rename cannot turn a variable into a label.
    if (!name.empty() && (name[0] == '$' || name[0] == '#')) {
        if (name[0] != sigil) {
            result.error = std::string("`") + t->symbol + "` is a " + (sigil == '$' ? "variable" : "label") +
                           "; its name begins with `" + sigil + "`";
            return result;
        }
    } else {
        name.insert(name.begin(), sigil);
    }
    // The sigil is in place by now, so a size of 1 means nothing was given after it.
    if (name.size() < 2) {
        result.error = "the new name is empty";
        return result;
    }
    // Starts at 1 to pass over the sigil, which is refused anywhere else in the name. Bytes of 127
    // and above are refused too, so letters outside ASCII do not pass.
    for (std::size_t i = 1; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= ' ' || c >= 127 || c == '/' || c == ',' || c == '(' || c == ')' || c == '$' || c == '#') {
            result.error = "a name holds letters, digits and signs, but no blank, `/`, `,`, `(`, `)`, `$` or `#`";
            return result;
        }
    }
    // Refused here and not shortened, since a cut name could fall together with another and would
    // differ from what the user asked for.
    if (name.size() > kLongestName) {
        result.error = "`" + name + "` would be cut to `" + name.substr(0, kLongestName) + "`: a name has at most " +
                       std::to_string(kLongestName) + " characters with its `" + sigil + "`";
        return result;
    }
    // Collisions are judged in upper case, as the symbols are held. The name's own symbol is let
    // through, so a change of case alone, such as `$abc` to `$Abc`, is no collision.
    const std::string folded = upper(name);
    for (const as::SourceToken& u : doc.analysis().tokens) {
        if (!u.symbol.empty() && u.symbol == folded && folded != t->symbol) {
            result.error = "`" + folded + "` is already a name of this source (line " + std::to_string(u.line) + ")";
            return result;
        }
    }
    // The definition and all uses are changed together, and the name is written as the user typed
    // it, not folded.
    for (const as::SourceToken& u : doc.analysis().tokens)
        if (u.symbol == t->symbol) result.edits.push_back({rangeOf(u), name});
    // Names are found in a line by plain text, so one that begins another
    // changes what a line reads: the renamed source must assemble alike.
    if (!assemblesAlike(doc.analysis(), assembleText(applyEdits(doc, result.edits)), false)) {
        // The edits were needed for the trial; they are cleared so that a refused rename hands out
        // nothing to apply.
        result.edits.clear();
        result.ok = false;
        result.error = "with `" + name + "` the source would assemble differently (a name must not begin another)";
        return result;
    }
    result.ok = true;
    return result;
}

// Makes one entry for each defining token, so a name defined twice is listed twice. The range
// covers the whole line and the selection only the name; the detail is not filled when the symbol
// table has no such entry.
std::vector<Symbol> documentSymbols(const Document& doc) {
    std::vector<Symbol> out;
    const as::AssembleResult& r = doc.analysis();
    for (const as::SourceToken& t : r.tokens) {
        if (!t.definition || t.symbol.empty()) continue;
        Symbol s;
        s.name = t.symbol;
        s.kind = t.symbol[0] == '#' ? SymbolKind::kLabel : SymbolKind::kVariable;
        if (const as::Symbol* entry = symbolNamed(r, t.symbol))
            s.detail = s.kind == SymbolKind::kLabel ? "address " + std::to_string(entry->valor & 0xFF)
                                                    : "= " + std::to_string(entry->valor);
        const int line = t.line - 1;
        s.range = {{line, 0}, {line, static_cast<int>(doc.line(line).size())}};
        s.selectionRange = rangeOf(t);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<CodeAction> codeActions(const Document& doc, const Range& range) {
    std::vector<CodeAction> out;
    for (const Diagnostic& d : diagnostics(doc)) {
        // Only lines are compared, both ends included, so a cursor anywhere on the line finds the
        // fixes of its diagnostics.
        if (d.range.start.line < range.start.line || d.range.start.line > range.end.line) continue;
        for (std::size_t i = 0; i < d.fixes.size(); ++i) {
            CodeAction a;
            a.title = "Change to `" + d.fixes[i].newText + "`";
            a.diagnostic = d;
            a.edit = d.fixes[i];
            // The order of the fixes is kept and the first is marked as preferred.
            a.preferred = i == 0;
            out.push_back(std::move(a));
        }
    }
    return out;
}

namespace {

// Where the examples put comments after code, counting a tab as 8.
constexpr int kCommentColumn = 28;
// A longer line is read in pieces; the layout never makes one.
constexpr std::size_t kLongestLine = 98;

// A tab moves to the next multiple of 8, so width 3 becomes 8 and width 8 becomes 16. Bytes of the
// form 10xxxxxx continue a UTF-8 character and add no width.
int displayWidth(std::string_view s) {
    int width = 0;
    for (char c : s) {
        if (c == '\t') width = (width / 8 + 1) * 8;
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    }
    return width;
}

// The carriage return counts as a blank, so one left at the end of a line is trimmed with the
// rest.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Gives the wanted form of one line: definitions stay in the first column, other code gets one
// tab, and a comment after code is moved to the comment column. `commentAt` is the comment's byte
// offset, or `npos` when there is none.
std::string laidOut(std::string_view line, std::size_t commentAt) {
    if (trimRight(line).empty()) return {};
    const char first = line[0];
    if (first == '/') return std::string(trimRight(line));
    const bool definition = first == '$' || first == '#';
    if (!definition && !blank(first)) return std::string(line);  // an error line: the user's to mend
    const std::string_view comment = commentAt < line.size() ? trimRight(line.substr(commentAt)) : std::string_view();
    std::string_view code = trimRight(line.substr(0, std::min(commentAt, line.size())));
    std::size_t start = 0;
    if (!definition)
        while (start < code.size() && blank(code[start])) ++start;
    code.remove_prefix(start);
    // A line with only an indented comment loses its indent and starts with the comment.
    if (!definition && code.empty()) return std::string(comment);
    std::string out = definition ? std::string(code) : "\t" + std::string(code);
    if (comment.empty()) return out;
    // Padding goes by width on screen, not by bytes: a tab and "ADD A,B" take 8 + 7 = 15 columns,
    // so 13 blanks bring the comment to 28. Wider code gets a single blank.
    const int width = displayWidth(out);
    std::string padded = out + std::string(width < kCommentColumn ? kCommentColumn - width : 1, ' ') + std::string(comment);
    // The limit counts bytes. When the padding would pass it, the comment follows after one blank
    // instead.
    if (padded.size() <= kLongestLine) return padded;
    return out + " " + std::string(comment);
}

}  // namespace

// Plans one edit for each line whose layout differs, then assembles the edited text as a trial.
// The comment positions come from the tokens, so the layout cuts a line where the assembler does.
std::vector<TextEdit> format(const Document& doc) {
    const as::AssembleResult& r = doc.analysis();
    std::vector<std::size_t> commentAt(static_cast<std::size_t>(doc.lineCount()), std::string::npos);
    for (const as::SourceToken& t : r.tokens) {
        const std::size_t line = static_cast<std::size_t>(t.line - 1);
        // The smallest offset is kept, so with several comment tokens on a line the whole tail
        // from the first one moves together.
        if (t.kind == as::TokenKind::kComment && line < commentAt.size()) commentAt[line] = std::min(commentAt[line], t.offset);
    }
    std::vector<TextEdit> edits;
    for (int line = 0; line < doc.lineCount(); ++line) {
        const std::string_view text = doc.line(line);
        std::string wanted = laidOut(text, commentAt[static_cast<std::size_t>(line)]);
        if (wanted == text) continue;
        // A line the layout would lengthen past the reading's limit stays.
        if (wanted.size() > kLongestLine && wanted.size() > text.size()) continue;
        edits.push_back({{{line, 0}, {line, static_cast<int>(text.size())}}, std::move(wanted)});
    }
    // It is all or nothing: if the program or the lines and severities of its diagnostics would
    // change, no edit is given. With no edits the trial assembly is spared.
    if (!edits.empty() && !assemblesAlike(r, assembleText(applyEdits(doc, edits)), true)) edits.clear();
    return edits;
}

// Shows each placed instruction's address and bytes at the end of its code, for example "@12: 05
// 0A". Lines without a listing entry get no hint, and both end lines of the range are included.
std::vector<InlayHint> inlayHints(const Document& doc, const Range& range) {
    std::vector<InlayHint> out;
    const as::AssembleResult& r = doc.analysis();
    for (const as::ListingEntry& e : r.listing) {
        const int line = e.sourceLine - 1;
        if (line < range.start.line || line > range.end.line) continue;
        // After the instruction's last token, before a comment.
        int column = 0;
        for (const as::SourceToken& t : r.tokens)
            if (t.line - 1 == line && t.kind != as::TokenKind::kComment)
                column = std::max(column, static_cast<int>(t.offset + t.length));
        out.push_back({{line, column}, "@" + std::to_string(e.address) + ": " + bytesAt(r, e.address, e.size)});
    }
    return out;
}

}  // namespace zorvi::language

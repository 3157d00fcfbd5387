// The line checks, on the assembler's own reading of the source (reading.h):
// the judging pass has said what the passes make of every read, going on
// after an error so that each line is judged on its own. A line gets an
// error exactly when the passes reject it; the message then comes from the
// source as the user wrote it (what is wrong, where, and what would be right).
#include "checks.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "instruction_set.h"
#include "instruction_shape.h"
#include "processor_state.h"
#include "symbol_entry.h"
#include "zorvi/diagnostics.h"

namespace zorvi::assembler {

namespace diag {

namespace {

using Kind = ReadKind;
// The same limit as kMaxVariables, since variables and labels share one table. Here it serves only
// to number the names that no longer fit: the first rejected one is name 50 + 1 = 51.
constexpr int kMaxNames = 50;  // entries of the symbol table
// Derived from the same constant as kMaxNombre, so the two move together. Some messages below
// spell the limit out as the text "11", which does not follow a change of kNombreSize.
constexpr int kMaxNameLength = zorvi::kNombreSize - 1;  // a name's characters, "$" or "#" included
constexpr int kMemorySize = 256;

// One accepted definition. takeVerdicts adds these in the order of the reads and keeps repeated
// names, so the first entry with a name is the definition in force.
struct Entry {
    std::string name;
    std::int32_t value = 0;
    // Index into results_, which lineOf turns back into a source line.
    int read = 0;
};

// A replacement offered by a message, on the piece's normalised text.
struct NormFix {
    // The range is half open: [from, to) is replaced by `text`, and an empty `text` removes it.
    // add() converts both ends from normalised positions to places in the source line.
    std::size_t from = 0;
    std::size_t to = 0;
    std::string text;
};

struct Finding {
    // The default for `offered` lets the functions below return a plain {position, message} when
    // they have no replacement to propose.
    Finding(std::size_t at, std::string text, std::vector<NormFix> offered = {})
        : pos(at), message(std::move(text)), fixes(std::move(offered)) {}
    std::size_t pos = 0;  // in the piece's normalised text
    std::string message;
    std::vector<NormFix> fixes;
};

// A diagnostic placed by column alone; its range is found at the end.
Diagnostic atColumn(Severity severity, int line, int column, std::string message) {
    // The range stays at its default, with endColumn 0. run() takes that as the sign that
    // lineRange still has to find it.
    Diagnostic d;
    d.severity = severity;
    d.line = line;
    d.column = column;
    d.message = std::move(message);
    return d;
}

// A suggestion with a blank in it is listed in the message but gets no fix, because the fix
// replaces the mnemonic word alone.
bool isNameFix(const std::string& text) { return text.find(' ') == std::string::npos; }

// The parts joined into one string, allocated once: a message is made of
// many, and appending them one by one would grow it several times over.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    // The parts may be views of temporaries, such as the result of quote(). Those live until the
    // end of the full expression that calls cat, and by then their text has been copied.
    for (const std::string_view part : parts) text.append(part);
    return text;
}

// Fixes that put each of `names` in place of norm[from, to).
std::vector<NormFix> nameFixes(const std::vector<std::string>& names, std::size_t from, std::size_t to) {
    std::vector<NormFix> fixes;
    for (const std::string& n : names) fixes.push_back({from, to, n});
    return fixes;
}

// The template `t` with the user's value in place of its N: the operand at
// the same place when it is a value, else the only value written. Nothing
// when no value was written (the user must choose one).
std::optional<std::string> filledTemplate(const TemplateShape& t, const Shape& s) {
    // Gives the bare value of an operand, without its parentheses, so that it can fill either `N`
    // or `(N)`. Registers and malformed operands give nothing.
    auto valueOf = [](const Operand& op) -> std::optional<std::string_view> {
        switch (op.token) {
            case Token::kNumber:
            case Token::kVariable:
            case Token::kLabel:
                return op.text;
            case Token::kMemNumber:
            case Token::kMemVariable:
            case Token::kMemLabel:
                // Drops the first and last character: `(12)` becomes `12`, from position 1 with
                // length 4 - 2.
                return op.text.substr(1, op.text.size() - 2);
            default:
                return std::nullopt;
        }
    };
    std::string text = t.mnemonic;
    for (std::size_t j = 0; j < t.operands.size(); ++j) {
        const std::string& o = t.operands[j];
        text += j == 0 ? ' ' : ',';
        if (o == "N" || o == "(N)") {
            std::optional<std::string_view> v;
            // The operand at the same place is preferred. If it is no value, the loop below takes
            // the first value written anywhere: `MOV R1,5` against the template `MOV N,R1` finds a
            // register at place 0, then the 5, and gives `MOV 5,R1`.
            if (j < s.operands.size()) v = valueOf(s.operands[j]);
            for (std::size_t i = 0; !v && i < s.operands.size(); ++i) v = valueOf(s.operands[i]);
            // Without a value the template cannot be completed, so templateFixes leaves it out.
            // The message may still name the template.
            if (!v) return std::nullopt;
            if (o == "N") {
                text += *v;
            } else {
                text += '(';
                text += *v;
                text += ')';
            }
        } else {
            text += o;
        }
    }
    return text;
}

// Fixes that write each template in place of the whole instruction.
std::vector<NormFix> templateFixes(const std::vector<const TemplateShape*>& ts, const Shape& s) {
    std::vector<NormFix> fixes;
    // Each fix covers the instruction from its mnemonic to its end, because the operands may
    // change in order and number as well as in text.
    for (const TemplateShape* t : ts)
        if (auto text = filledTemplate(*t, s)) fixes.push_back({s.mnemonicPos, s.end, *text});
    return fixes;
}

// Takes an index counted from 0, while countWord below takes a count: ordinal(1) is "second",
// countWord(1) is "one".
const char* ordinal(std::size_t i) {
    static const char* const words[] = {"first", "second", "third", "fourth"};
    return i < 4 ? words[i] : "next";
}

// For a number of operands. Zero gives "no", so that it reads well before the word "operands".
const char* countWord(std::size_t n) {
    static const char* const words[] = {"no", "one", "two", "three"};
    return n < 4 ? words[n] : "several";
}

// Limits how much source text a message repeats: up to 40 bytes are shown whole, and a text of 45
// is shown as its first 40 followed by "...".
std::string quote(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    if (text.size() <= kLongest) return cat({"`", text, "`"});
    return cat({"`", text.substr(0, kLongest), "...`"});
}

std::string templateList(const std::vector<const TemplateShape*>& ts, const char* word = "or") {
    std::vector<std::string> items;
    for (const TemplateShape* t : ts) items.emplace_back(t->text);
    return listOf(items, word);
}

// Empty when there is nothing to suggest, so callers append the result without testing first.
// didYouMean below keeps the same rule.
std::string asIn(const std::vector<const TemplateShape*>& ts) {
    if (ts.empty()) return "";
    return cat({", as in ", templateList(ts)});
}

std::string didYouMean(const std::vector<const TemplateShape*>& ts) {
    if (ts.empty()) return "";
    return cat({"; did you mean ", templateList(ts), "?"});
}

// The name a reference is written with: from its "$" or "#" up to a blank,
// comma or parenthesis.
// Whether `part` stands anywhere in `text` (names of a few characters).
bool holdsText(std::string_view text, std::string_view part) {
    // The bound is written as a sum because text.size() - part.size() would wrap around for a part
    // longer than the text. As it stands, the loop then does not run and the answer is false.
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (sameText(text.substr(at, part.size()), part)) return true;
    return false;
}

// The result is a view into `text`, so it must not outlive it; referenceName below makes a copy
// for callers that keep the name. `($A)` gives `$A` and `#L1,R2` gives `#L1`.
std::string_view referenceView(std::string_view text) {
    if (!text.empty() && text.front() == '(') text.remove_prefix(1);
    std::size_t n = 0;
    while (n < text.size() && text[n] != ' ' && text[n] != ',' && text[n] != '(' && text[n] != ')') ++n;
    return text.substr(0, n);
}

std::string referenceName(std::string_view text) { return std::string(referenceView(text)); }

// The kinds of warning (an error's kind is 100 and its verdict).
enum : int {
    // The values have to stay distinct and below 100. run() keeps one diagnostic of each kind per
    // line, and errors use 100 plus their verdict in the same bitset.
    kLongLine = 1,
    kDefinedTwice,
    kPrefixName,
    kUnusedLabel,
    kTextAfterLabel,
    kIndentedDefinition,
    kFirstCharacterDropped,
    kByteOverflow,
    kNoStop,
    kAfterEnd,
    // Used by safetyNet alone, for a rejected line that no other check has explained.
    kRejected,
    kContinuation,  // an error in a piece after the first of a long line
    kNoPort,
    kVariableValue,
    // The source holds no instruction at all.
    kNothing,
};
// Kinds there are at most: the warnings' and 100 and each verdict.
constexpr std::size_t kKinds = 128;
// bitset::set and test throw for an index past the end, so each kind has to stay below kKinds. The
// check measures kUndefinedLabel, and it speaks for the other verdicts as long as none of them has
// a larger value.
static_assert(100 + static_cast<std::size_t>(Verdict::kUndefinedLabel) < kKinds, "a kind for every verdict");

// Turns one judged Reading into its sorted diagnostics. An object is good for one run(): the steps
// fill table_, errorPieces_, brokenLines_ and out_, later steps rely on what earlier ones left
// there, and nothing resets them.
class Checker {
public:
    // The verdicts of `reading` are settled in place (see takeVerdicts).
    Checker(Reading& reading, const DiagnoseOptions& options)
        : m_(reading), options_(options), results_(reading.reads) {}

    // The order of the steps matters. The verdicts and the table come first. Errors come before
    // warnings, because longLines skips the lines in brokenLines_, definitionWarnings looks at the
    // fixes already offered, and programWarnings keeps quiet about a missing STOP once
    // errorPieces_ is filled. safetyNet comes last, to see which pieces still lack an error.
    std::vector<Diagnostic> run() {
        takeVerdicts();
        for (std::size_t r = 0; r < results_.size(); ++r)
            if (results_[r].read && isError(results_[r].verdict) && reported_[r]) reportError(r);
        longLines();
        definitionWarnings();
        instructionWarnings();
        programWarnings();
        safetyNet();
        // By place, and in the order found where two share one.
        std::sort(out_.begin(), out_.end(), [](const Item& a, const Item& b) {
            // `order` differs for each item, so no two compare equal. std::sort does not keep the
            // order of equal elements, and this tie-break makes its result the same on each run.
            if (a.d.line != b.d.line) return a.d.line < b.d.line;
            return a.d.column != b.d.column ? a.d.column < b.d.column : a.order < b.order;
        });
        // One of each kind per line: a long line read in many pieces would
        // otherwise get the same complaint once for each of them.
        std::vector<Diagnostic> out;
        out.reserve(out_.size());
        std::bitset<kKinds> seen;
        int line = 0;
        for (Item& item : out_) {
            if (item.d.line != line) {
                line = item.d.line;
                seen.reset();
            }
            // The items are sorted by column, so the one kept is the leftmost of its kind on the
            // line.
            if (seen.test(static_cast<std::size_t>(item.kind))) continue;
            seen.set(static_cast<std::size_t>(item.kind));
            // Diagnostics made by add() already have their range. Those placed by atColumn get it
            // here, after duplicates have been dropped, so no line is scanned for a message that
            // is not shown.
            if (item.d.range.endColumn == 0) lineRange(item.d);
            out.push_back(std::move(item.d));
        }
        return out;
    }

private:
    // Reads are what the passes handled, pieces are stretches of the source. `r` counts reads
    // throughout the class, and it has to go through reads[r].piece before it can index m_.pieces.
    const Piece& pieceOf(std::size_t r) const { return m_.pieces[static_cast<std::size_t>(m_.reads[r].piece)]; }
    int lineOf(std::size_t r) const { return pieceOf(r).line; }

    // The way in for findings given as positions in the normalised text: it translates the place,
    // its range and the fixes into source columns and bytes. Diagnostics that know only a column
    // go through atColumn and push.
    void add(int kind, Severity severity, const Piece& piece, std::size_t pos, std::string message,
             std::vector<NormFix> fixes = {}) {
        // The index comes from pointer subtraction, so `piece` must be a reference to an element
        // of m_.pieces itself. A copy of a piece would give a meaningless index.
        const int index = static_cast<int>(&piece - m_.pieces.data());
        // Remembered for safetyNet, which must not report the same piece again, and for
        // programWarnings, which judges the program as a whole only when this list is empty.
        if (severity == Severity::kError) errorPieces_.push_back(index);
        Diagnostic d = atColumn(severity, piece.line, m_.normColumn(piece, pos), std::move(message));
        d.range = normRange(piece, pos, wordEnd(piece.norm, pos));
        d.fixes.reserve(fixes.size());
        for (NormFix& f : fixes) d.fixes.push_back({normRange(piece, f.from, f.to), std::move(f.text)});
        push(std::move(d), kind);
    }

    // The word that begins at `pos` of a normalised text: up to a blank or
    // a comma, at least the character at `pos`.
    static std::size_t wordEnd(const std::string& norm, std::size_t pos) {
        // A missing operand is reported at the end of the instruction, which may be the end of the
        // text. The range is then empty and marks a place, not a word.
        if (pos >= norm.size()) return pos;
        std::size_t end = pos;
        while (end < norm.size() && norm[end] != ' ' && norm[end] != ',') ++end;
        // When `pos` stands on a blank or a comma the loop does not move, and that one character
        // is taken so that there is something to mark.
        return end == pos ? pos + 1 : end;
    }

    // Characters [from, to) of a piece's normalised text as a range of its
    // source line: from the byte of the first to just past the byte of the last.
    LineRange normRange(const Piece& piece, std::size_t from, std::size_t to) const {
        LineRange r;
        // normByte counts from the start of the piece, and piece.offset adds the bytes of the line
        // before it. For a later piece of a long line the offset is not 0.
        r.startByte = piece.offset + m_.normByte(piece, from);
        // Measured from the last character inside the range and not from the one at `to`. Blanks
        // are folded in the normalised text, so the byte of `to` could lie beyond several source
        // blanks that do not belong to the word.
        r.endByte = to > from ? piece.offset + m_.normByte(piece, to - 1) + 1 : r.startByte;
        // column() expects a byte counted within the piece, so the offset added above is taken off
        // again.
        r.startColumn = m_.column(piece, r.startByte - piece.offset);
        r.endColumn = m_.column(piece, r.endByte - piece.offset);
        return r;
    }

    // A range for the diagnostics placed by column alone: the word of the
    // source line at the column.
    void lineRange(Diagnostic& d) const {
        const std::string_view text = m_.lineText(d.line);
        std::size_t byte = 0;
        // Walks to the byte where column d.column begins, counting columns from 1. A column past
        // the end of the line leaves `byte` at text.size(), and the range comes out empty.
        for (int c = 1; byte < text.size();) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and do not begin a column. In
            // a two-byte character such as C3 A9, C3 masks to C0 and counts, A9 masks to 80 and
            // does not.
            if ((static_cast<unsigned char>(text[byte]) & 0xC0u) != 0x80u) {
                if (c == d.column) break;
                ++c;
            }
            ++byte;
        }
        std::size_t end = byte;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',') ++end;
        // The column stands on a blank, tab or comma: that single character is marked.
        if (end == byte && end < text.size()) ++end;
        // Whole UTF-8 sequences only.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) ++end;
        int endColumn = d.column;
        // Adds one column for each character, not for each byte, so that the end column agrees
        // with how the start column was counted.
        for (std::size_t i = byte; i < end; ++i) endColumn += (static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u;
        // Filled by position: first the two columns, then the two bytes. The order has to follow
        // the members of LineRange.
        d.range = {d.column, endColumn, byte, end};
    }

    // ---- The passes' judgement -------------------------------------------

    // The reads as the judging pass left them, with the table they built.
    void takeVerdicts() {
        // Negative when the source has no END that was read. The other steps test for that before
        // using it as an index.
        endRead_ = m_.endRead;
        reported_.assign(results_.size(), true);
        bool overflow = false;
        for (std::size_t r = 0; r < results_.size(); ++r) {
            const PassRead& res = results_[r];
            // Reads the passes did not reach, such as those after END, define nothing and count
            // for nothing here.
            if (!res.read) continue;
            if (res.kind == Kind::kVariable || res.kind == Kind::kLabel) {
                // Only accepted definitions enter the table. Rejected names go to failedNames_, so
                // that the loop below can tell a reference to one of them from a name that was not
                // defined at all.
                if (res.verdict == Verdict::kOk) table_.push_back({res.name, res.value, static_cast<int>(r)});
                else if (isError(res.verdict)) failedNames_.insert(res.name);
            } else if (res.verdict == Verdict::kMemory) {
                // The first instruction past the end speaks for the rest.
                reported_[r] = !overflow;
                // Counts the instructions after the first one that overflowed. With three past the
                // end, the first is reported and this reaches 2, which reportError adds as "(and 2
                // more instructions after it)".
                if (overflow) ++moreOverflow_;
                overflow = true;
            }
        }
        // A label whose own definition was rejected has its error there.
        for (std::size_t r = 0; r < results_.size(); ++r) {
            // This needs a loop of its own. A label may be used above its definition, so
            // failedNames_ is complete only once the first loop has seen each read.
            PassRead& res = results_[r];
            // The reference is treated as good, so that one mistake in a definition does not bring
            // an error for each use. The END read gets kEnd back and not kOk, because
            // programWarnings stops at kEnd and would otherwise count END as an instruction. The
            // change is made in the caller's Reading.
            if (res.verdict == Verdict::kUndefinedLabel && failedDefinition(res.name))
                res.verdict = static_cast<int>(r) == endRead_ ? Verdict::kEnd : Verdict::kOk;
        }
    }

    // nearestTemplates, once for each shape of a run: a source often makes
    // the same mistake on many lines. A value's text does not change the
    // answer (only its kind does), a register's does.
    // The answer stays valid until the next call.
    const std::vector<const TemplateShape*>& nearTemplates(const Shape& s) const {
        // Two lines share an answer when their keys are equal. The key holds the mnemonic, then
        // for each operand either a letter for its kind or its text: `(5)` and `(9)` give the same
        // key, `R1` and `R2` do not.
        std::string key(s.mnemonic);
        for (const Operand& op : s.operands) {
            // A separator before each operand keeps the boundaries in the key, so that the end of
            // one operand cannot run together with the start of the next.
            key += '\0';
            if (isValueLike(op.token) || op.token == Token::kLabel || op.token == Token::kMemLabel ||
                op.token == Token::kMemNumber || op.token == Token::kMemVariable)
                key += static_cast<char>('A' + static_cast<int>(op.token));
            else
                key += op.text;
        }
        const auto found = nearCache_.find(key);
        if (found != nearCache_.end()) return found->second;
        std::vector<const TemplateShape*> near = nearestTemplates(s);
        // A reference into an unordered_map stays valid when the map grows, so cached answers can
        // be handed out directly.
        if (nearCache_.size() < kNearCacheSize) return nearCache_.emplace(std::move(key), std::move(near)).first->second;
        // With the cache full, the answer goes into the one spare slot, which the next uncached
        // shape overwrites. This is why callers may not hold a result across another call.
        uncached_ = std::move(near);
        return uncached_;
    }

    // Returns the first entry of that name, the definition in force. The pointer leads into
    // table_, which grows only in takeVerdicts, so it stays valid through the later steps and can
    // be turned into an index by subtraction.
    const Entry* lookup(std::string_view name) const {
        for (const Entry& e : table_)
            if (sameText(e.name, name)) return &e;
        return nullptr;
    }

    bool failedDefinition(const std::string& name) const {
        return failedNames_.count(name) > 0;
    }

    // ---- What the user wrote ----------------------------------------------

    int pieceIndex(std::size_t r) const { return m_.reads[r].piece; }

    // Where a name is defined, as the source shows it: a "$" or "#" line in
    // the first column, or an indented one.
    struct Definition {
        // Index into m_.pieces, or -1 when no such definition line exists. Callers test it before
        // using it.
        int piece = -1;
        bool afterEnd = false;
    };

    // Looks at the source text and not at the table, so it also finds definitions that the passes
    // rejected or did not reach. That lets a message say why a name that seems defined is not.
    Definition findDefinition(const std::string& name, bool wantIndented) const {
        Definition found;
        if (!definitionsIndexed_) indexDefinitions();
        const auto& index = wantIndented ? indentedDefinitions_ : plainDefinitions_;
        const auto at = index.find(name);
        if (at == index.end()) return found;
        found.piece = at->second;
        // True only for a piece after the one holding END; without an END it stays false.
        found.afterEnd = endRead_ >= 0 && at->second > pieceIndex(static_cast<std::size_t>(endRead_));
        return found;
    }

    // Every definition line of the source by its name (the first one of
    // each name), in the first column and indented; made on the first
    // question, which most sources never ask.
    void indexDefinitions() const {
        definitionsIndexed_ = true;
        for (std::size_t i = 0; i < m_.pieces.size(); ++i) {
            const Piece& p = m_.pieces[i];
            if (p.comment || p.norm.empty()) continue;
            // A leading run of blanks counts as one here, so an indented name begins at position
            // 1.
            const bool indented = p.norm[0] == ' ';
            const std::size_t start = indented ? 1 : 0;
            if (start >= p.norm.size() || (p.norm[start] != '$' && p.norm[start] != '#')) continue;
            const std::size_t end = p.norm.find(' ', start);
            // For ` #LOOP X` start is 1 and end is 6, which gives the five characters `#LOOP`.
            // When no blank follows, npos as the length takes the rest of the text.
            const std::string name = p.norm.substr(start, end == std::string::npos ? end : end - start);
            (indented ? indentedDefinitions_ : plainDefinitions_).emplace(name, static_cast<int>(i));
        }
    }

    // The first read of each piece, or -1, found on the first question.
    int firstRead(std::size_t piece) const {
        // An empty vector means the index has not been built. A reading without pieces leaves it
        // empty, and the bounds test on the return still gives -1.
        if (firstRead_.empty()) {
            firstRead_.assign(m_.pieces.size(), -1);
            for (std::size_t r = 0; r < m_.reads.size(); ++r) {
                const std::size_t at = static_cast<std::size_t>(m_.reads[r].piece);
                // Only a slot still at -1 is filled, so a piece with several reads keeps the first
                // of them.
                if (at < firstRead_.size() && firstRead_[at] < 0) firstRead_[at] = static_cast<int>(r);
            }
        }
        return piece < firstRead_.size() ? firstRead_[piece] : -1;
    }

    // `piece` must be a real index, not the -1 that findDefinition and firstRead use for "none".
    int lineOfPiece(int piece) const { return m_.pieces[static_cast<std::size_t>(piece)].line; }

    // Collects up to three names that share the smallest edit distance found, at most 3. `name`
    // includes its mark, and so do the candidates.
    std::vector<std::string> nearestNames(std::string_view name, char prefix, int beforePiece) const {
        std::vector<std::string> best;
        int low = 3;
        auto consider = [&](const std::string& n) {
            // Two texts are at least as far apart as their lengths differ, so a name of a very
            // different length can be dropped before the costlier distance is computed.
            if (!lengthsWithin(name, n, low)) return;
            const int d = editDistance(name, n);
            // An equal name is no suggestion, and a short one must not match nearly anything. For
            // `#AB`, of size 3, only a distance of 1 passes; for `#A`, of size 2, nothing does.
            if (d == 0 || d >= static_cast<int>(name.size()) - 1) return;
            // A closer name makes the earlier ones worthless, so the list starts over with the
            // smaller distance as the new bound.
            if (d < low) {
                low = d;
                best.clear();
            }
            if (d == low && best.size() < 3 && std::find(best.begin(), best.end(), n) == best.end()) best.push_back(n);
        };
        // A variable holds only from the line after its definition, so only those defined before
        // `beforePiece` are offered. Labels may be defined below their use, so the bound is
        // ignored for them and callers pass 0.
        if (prefix == '$') {
            for (const PreVariable& v : m_.preVariables)
                if (v.piece < beforePiece) consider(v.name);
        } else {
            for (const Entry& e : table_)
                if (!e.name.empty() && e.name[0] == '#') consider(e.name);
        }
        return best;
    }

    // Explains why a variable operand was not replaced by the intended value. Nothing is returned
    // when this operand is in order, and the search for the line's mistake goes on. The tests run
    // from the most certain cause to the most general message.
    std::optional<Finding> variableProblem(std::size_t r, const Operand& op) const {
        const Piece& p = pieceOf(r);
        const std::string name = referenceName(op.text);
        // The position of the `$` itself, past an opening parenthesis, so that a fix replaces only
        // the name and leaves the parentheses alone.
        const std::size_t at = op.text[0] == '(' ? op.pos + 1 : op.pos;
        // Asks whether the replacement made on this line fell inside this operand. If so, some
        // variable was recognised here, and the question is only whether it was the one written.
        if (p.rewrite == Rewrite::kVariable && p.rewritePos >= op.pos && p.rewritePos < op.pos + op.text.size()) {
            const PreVariable& v = m_.preVariables[static_cast<std::size_t>(p.variable)];
            if (name == v.name) return std::nullopt;
            const std::string line = std::to_string(lineOfPiece(v.piece));
            // The name written starts with a defined one. With `$A` defined, `$AB` is read as `$A`
            // followed by `B`.
            if (name.compare(0, v.name.size(), v.name) == 0)
                return Finding{at, cat({quote(name), " is read as ", quote(v.name), " (line ", line, ") followed by ",
                                        quote(std::string_view(name).substr(v.name.size())), ": ", quote(v.name),
                                        " is defined first and uses are found by plain text search; give the two "
                                        "names different beginnings"})};
            // The defined name stands further inside the one written, as `$A` does in `$X$A`.
            return Finding{at, cat({quote(name), " is read as a use of ", quote(v.name), " (line ", line,
                                    "), whose name it holds: uses are found by plain text search; rename one of them"})};
        }
        for (const PreVariable& v : m_.preVariables) {
            if (!sameText(v.name, name)) continue;
            if (v.piece < pieceIndex(r)) return std::nullopt;  // defined, but another operand was rewritten
            return Finding{at, cat({"variable ", quote(name), " is used before its definition on line ",
                                    std::to_string(lineOfPiece(v.piece)),
                                    ": a variable holds from the line after its definition; move the definition up"})};
        }
        // The name is not among the recognised variables, so a definition line for it in the first
        // column must have been turned down. What remains is to say why.
        const Definition plain = findDefinition(name, false);
        if (plain.piece >= 0) {
            const Piece& d = m_.pieces[static_cast<std::size_t>(plain.piece)];
            // Counts the name's characters up to the first blank or control character.
            // `$LONGVARIABLE` gives 13, over the limit of 11; a name within the limit leaves the
            // full table as the reason.
            std::size_t n = 0;
            while (n < d.norm.size() && static_cast<unsigned char>(d.norm[n]) > ' ') ++n;
            const char* why = n > static_cast<std::size_t>(kMaxNameLength) ? "its name is longer than 11 characters"
                                                                            : "the table of 50 names is full";
            return Finding{at, cat({"undefined variable ", quote(name), ": its definition on line ",
                                    std::to_string(d.line), " is not accepted (", why, ")"})};
        }
        const Definition indented = findDefinition(name, true);
        if (indented.piece >= 0)
            return Finding{at, cat({"undefined variable ", quote(name), ": its definition on line ",
                                    std::to_string(lineOfPiece(indented.piece)),
                                    " is indented, so it defines nothing; write it in the first column"})};
        // The same name with the other mark: `$LOOP` is looked up as `#LOOP`, in case a label was
        // meant.
        const std::string asLabel = cat({"#", std::string_view(name).substr(1)});
        if (lookup(asLabel) != nullptr)
            return Finding{at, cat({quote(name), " is no variable: ", quote(asLabel),
                                    " is a label, and a label is written with `#`"})};
        // Only variables defined above this line are offered, since one defined below would still
        // be undefined here.
        const std::vector<std::string> near = nearestNames(name, '$', pieceIndex(r));
        if (!near.empty())
            return Finding{at, cat({"undefined variable ", quote(name), "; did you mean ", listOf(near), "?"}),
                           nameFixes(near, at, at + name.size())};
        return Finding{at, cat({"undefined variable ", quote(name), ": define it on a line above this one, as in `",
                                name, " 0`"})};
    }

    // For a label reference in a place that takes none. If a variable of the same name is already
    // defined above, a wrong mark is the likelier mistake and the fix changes just the name;
    // otherwise the message states where labels may stand.
    Finding labelPlacement(std::size_t r, const Operand& op) const {
        const std::string name = referenceName(op.text);
        const std::size_t at = op.text[0] == '(' ? op.pos + 1 : op.pos;
        const std::string asVariable = cat({"$", std::string_view(name).substr(1)});
        for (const PreVariable& v : m_.preVariables)
            if (sameText(v.name, asVariable) && v.piece < pieceIndex(r))
                return {at,
                        cat({quote(name), " is a label reference, which cannot stand here; ", quote(asVariable),
                             " is a variable: did you mean ", quote(asVariable), "?"}),
                        nameFixes({asVariable}, at, at + name.size())};
        return {at, cat({"a label cannot stand here: a label reference is taken only as the last operand, "
                         "as in `JMP ", name, "`; here write a number or a variable"})};
    }

    // Runs after explainInstruction has found nothing wrong with the form of the line, so the only
    // question left is why the name was not found.
    std::optional<Finding> undefinedLabel(std::size_t r) const {
        const Piece& p = pieceOf(r);
        const std::string& name = results_[r].name;
        // The search starts at 1 because position 0 holds the blank that opens an instruction
        // line.
        std::size_t at = p.norm.find('#', 1);
        if (at == std::string::npos) at = 1;
        // The name as written: the pass's own copy carries the label mark.
        const std::string written = referenceName(std::string_view(p.norm).substr(at));
        // A second `#` inside the name rules out a matching definition, so this comes before the
        // searches that would suggest one.
        if (written.find('#', 1) != std::string::npos)
            return Finding{at, cat({quote(written), " can never name a label: a label's name has one `#`, at its start"})};
        const std::string undefined = cat({"undefined label ", quote(written)});
        // Only a definition after END is of interest here. A reference to a rejected definition no
        // longer carries this verdict, because takeVerdicts has settled it.
        const Definition plain = findDefinition(name, false);
        if (plain.piece >= 0 && plain.afterEnd)
            return Finding{at, cat({undefined, ": it is defined on line ", std::to_string(lineOfPiece(plain.piece)),
                                    ", after END, where nothing is read"})};
        const Definition indented = findDefinition(name, true);
        if (indented.piece >= 0)
            return Finding{at, cat({undefined, ": its definition on line ", std::to_string(lineOfPiece(indented.piece)),
                                    " is indented, so it defines nothing; write it in the first column"})};
        const std::string asVariable = cat({"$", std::string_view(name).substr(1)});
        for (const PreVariable& v : m_.preVariables)
            if (sameText(v.name, asVariable))
                return Finding{at, cat({quote(name), " is no label: ", quote(asVariable),
                                        " is a variable, and a variable is written with `$`"})};
        const std::vector<std::string> near = nearestNames(name, '#', 0);
        if (!near.empty())
            return Finding{at, cat({undefined, "; did you mean ", listOf(near), "?"}),
                           nameFixes(near, at, at + written.size())};
        // Comes after the search for similar names: a long misspelling of an existing label is
        // better answered with that label than with the length limit.
        if (written.size() > static_cast<std::size_t>(kMaxNameLength))
            return Finding{at, cat({undefined, ": a name has at most ", std::to_string(kMaxNameLength),
                                    " characters, its `#` included, so no line can define this one of ",
                                    std::to_string(written.size()), "; shorten it, in the reference and the definition"})};
        return Finding{at, cat({undefined, ": define it with a line ", quote(name), " in the first column"})};
    }

    // For a signed number, a malformed number or a character constant it always returns a finding;
    // other operands give nothing.
    std::optional<Finding> numberProblem(const Piece& p, const Operand& op) const {
        if (op.token == Token::kSigned) {
            // A plus sign can simply be left out. A negative number needs the detour through a
            // variable below, whose definition may carry a sign.
            if (op.text[0] == '+') return Finding{op.pos, cat({"a number has no sign: write ", quote(op.text.substr(1))})};
            return Finding{op.pos, cat({"a number has no sign: define a variable (`$V ", op.text,
                                        "`) and write `$V` in its place"})};
        }
        if (op.token == Token::kBadNumber) {
            const std::string_view s = op.text;
            std::string_view digits;
            // Recognises `0X1F` and `1FH` as hexadecimal notation and leaves the bare digits `1F`
            // for the test below.
            if (s.size() > 2 && s[0] == '0' && s[1] == 'X') digits = s.substr(2);
            else if (s.size() > 1 && s.back() == 'H') digits = s.substr(0, s.size() - 1);
            // Starts false when neither notation matched, so an empty text does not pass as a
            // hexadecimal number.
            bool hex = !digits.empty();
            for (char c : digits) hex = hex && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
            if (hex) {
                const std::string message = cat({quote(s), " is no decimal number: numbers are written in decimal"});
                // The value in decimal, for as many digits as a byte or a little more.
                if (digits.size() > 6) return Finding{op.pos, message};
                long value = 0;
                // `1F` is computed as 1, then 1 * 16 + 15 = 31.
                for (char c : digits) value = value * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
                return Finding{op.pos, cat({message, ", here ", std::to_string(value)})};
            }
            return Finding{op.pos, cat({quote(s), " is no number: numbers are written in decimal digits only"})};
        }
        if (op.token == Token::kCharacter) {
            const std::string message = cat({quote(op.text), " is no number: there are no character constants; write "
                                                             "the character's code in decimal"});
            // Only a complete constant of quote, character and quote has a code to show.
            if (op.text.size() == 3 && op.text[2] == '\'' && op.pos + 1 < p.norm.size()) {
                // Read from the raw text, because the normalised text need not hold the character
                // as it was typed, and its code would then be another.
                const unsigned char c = static_cast<unsigned char>(p.raw[p.normToRaw[op.pos + 1]]);
                // Only visible ASCII characters, 33 to 126, are given with their code; blanks,
                // control characters and bytes above 126 are not.
                if (c > 32 && c < 127) return Finding{op.pos, cat({message, " (", std::to_string(c), ")"})};
            }
            return Finding{op.pos, message};
        }
        return std::nullopt;
    }

    // What is wrong with an instruction line that the passes reject, seen
    // in the source; nothing when the line is a well-formed instruction.
    std::optional<Finding> explainInstruction(std::size_t r) const {
        // The tests go from the line as a whole to the mnemonic, the number of operands, each
        // operand and then their combination. The first one that applies gives the message, so a
        // later test may rely on the earlier ones having passed. The text must begin with the
        // blank of an instruction line.
        const Piece& p = pieceOf(r);
        const std::string& norm = p.norm;
        if (norm.size() > 1 && (norm[1] == '#' || norm[1] == '$')) {
            // The word runs from position 1 to the next blank: in ` #LOOP X` the blank is at 6, so
            // the length is 5.
            const std::size_t space = norm.find(' ', 1);
            const std::string_view word =
                std::string_view(norm).substr(1, space == std::string::npos ? std::string::npos : space - 1);
            return Finding{1, cat({quote(word), " is indented, so the line is read as an instruction and defines no ",
                                   norm[1] == '#' ? "label" : "variable", "; write the definition in the first column"})};
        }
        const std::size_t semicolon = norm.find(';');
        if (semicolon != std::string::npos)
            return Finding{semicolon, "`;` does not begin a comment: comments begin with `/`"};
        const Shape s = parseShape(norm);
        if (s.mnemonic.empty()) return std::nullopt;
        // `LOOP:` is answered with `#LOOP`: the colon is cut off and the label mark put in front.
        if (s.mnemonic.back() == ':' && s.mnemonic.size() > 1)
            return Finding{1, cat({quote(s.mnemonic), " is no instruction: a label is defined by `#",
                                   s.mnemonic.substr(0, s.mnemonic.size() - 1), "` alone on a line, in the first column"})};
        if (!isMnemonic(s.mnemonic)) {
            const std::string unknown = cat({"unknown instruction ", quote(s.mnemonic)});
            // With no operands there is only the word to compare, so similar mnemonics are
            // offered. With operands, whole templates are compared, because the operands help to
            // tell which instruction was meant.
            if (s.operands.empty()) {
                const std::vector<std::string> near = nearestMnemonics(s.mnemonic);
                if (near.empty()) return Finding{1, unknown};
                std::vector<NormFix> fixes;
                for (const std::string& n : near)
                    if (isNameFix(n)) fixes.push_back({s.mnemonicPos, s.mnemonicPos + s.mnemonic.size(), n});
                return Finding{1, cat({unknown, "; did you mean ", listOf(near), "?"}), std::move(fixes)};
            }
            const auto& near = nearTemplates(s);
            return Finding{1, cat({unknown, didYouMean(near)}), templateFixes(near, s)};
        }

        const std::vector<const TemplateShape*>& forms = templatesOf(s.mnemonic);
        // Once this has passed, at least one form takes exactly k operands, and the tests below
        // compare operands with forms of that count only.
        if (auto f = countProblem(s, forms)) return f;
        const std::size_t k = s.operands.size();
        // A `break` inside the switch means that this operand is acceptable by itself and the next
        // one is looked at. The first operand with a fault ends the search.
        for (std::size_t i = 0; i < k; ++i) {
            const Operand& op = s.operands[i];
            switch (op.token) {
                case Token::kBadRegister:
                    return Finding{op.pos, cat({quote(op.text), " names no register: the registers are R0 to R3"})};
                case Token::kLetterN:
                    return Finding{op.pos, "`N` stands for the operand in the instruction table: write a number, "
                                           "a `$variable` or a `#label` in its place"};
                case Token::kVariable:
                case Token::kMemVariable:
                    if (auto f = variableProblem(r, op)) return f;
                    break;
                case Token::kLabel:
                case Token::kMemLabel: {
                    // Whether a form with this many operands ends in a bare `N`, the one place
                    // where a label reference can stand.
                    bool takes = false;
                    for (const TemplateShape* t : forms)
                        takes = takes || (t->operands.size() == k && t->operands.back() == "N");
                    if (op.token == Token::kMemLabel || i + 1 != k || !takes) return labelPlacement(r, op);
                    break;
                }
                case Token::kSigned:
                case Token::kBadNumber:
                case Token::kCharacter:
                    return numberProblem(p, op);
                case Token::kSpaced: {
                    // The text after the first blank is what does not belong, so the finding
                    // points there and not at the start of the operand.
                    const std::size_t space = op.text.find(' ');
                    return Finding{op.pos + space + 1, cat({"unexpected ", quote(op.text.substr(space + 1)), " after ",
                                                            quote(op.text.substr(0, space))})};
                }
                case Token::kEmpty:
                    return Finding{op.pos, cat({"missing operand ", i == 0 ? "before the comma" : "after the comma",
                                                asIn(nearTemplates(s))})};
                case Token::kWord: {
                    // Tested first because `(R1)+` arrives as a plain word, and the general
                    // message about words would hide the actual mistake.
                    if (auto f = incrementOutside(s, i)) return f;
                    bool value = false;
                    // Whether some form takes a value at this place. If none does, "no number,
                    // variable or label" would mislead, and the word is left to the form tests
                    // after the loop.
                    for (const TemplateShape* t : forms)
                        value = value || (t->operands.size() == k && (t->operands[i] == "N" || t->operands[i] == "(N)"));
                    if (!value) break;
                    const std::string message = cat({quote(op.text), " is no number, variable or label"});
                    const std::string asLabel = cat({"#", op.text});
                    const std::string asVariable = cat({"$", op.text});
                    std::string instead;
                    // An accepted label is preferred to a variable, and a variable to a label that
                    // is only defined indented, so the suggestion is the name most likely to work
                    // as it stands.
                    if (lookup(asLabel) != nullptr) instead = asLabel;
                    else if (findVariable(asVariable)) instead = asVariable;
                    else if (findDefinition(asLabel, true).piece >= 0) {
                        // The label is defined indented, which has its own warning.
                        instead = asLabel;
                    }
                    if (instead.empty()) return Finding{op.pos, message};
                    return Finding{op.pos, cat({message, "; did you mean `", instead, "`?"}),
                                   nameFixes({instead}, op.pos, op.pos + op.text.size())};
                }
                default:
                    break;
            }
        }
        for (const TemplateShape* t : forms) {
            if (t->operands.size() != k) continue;
            bool all = true;
            for (std::size_t i = 0; i < k; ++i) all = all && fits(s.operands[i], t->operands[i], i + 1 == k);
            // The form is right, so the passes refused the line for another reason. If
            // beyondLimits finds none either, nothing is returned and reportError goes on to the
            // verdict, for example to an undefined label.
            if (all) return beyondLimits(p, s);
        }
        // Comes before the general answer, because a form copied from a trace has one exact
        // translation, while formProblem would only offer similar templates.
        if (auto f = traceForm(s)) return f;
        return formProblem(s, forms);
    }

    // A well-formed instruction that the passes still reject: its operand
    // stood too far along the line to be taken (or did not fit it).
    std::optional<Finding> beyondLimits(const Piece& p, const Shape& s) const {
        // Compares what the line contains with what the preprocessor recorded for its piece. An
        // operand whose replacement or label mark is missing was not taken, and the message names
        // the limit that stopped it.
        for (const Operand& op : s.operands) {
            const bool inMemory = op.token == Token::kMemNumber || op.token == Token::kMemVariable;
            const std::size_t at = inMemory ? op.pos + 1 : op.pos;
            if ((op.token == Token::kNumber || op.token == Token::kMemNumber) && p.rewrite != Rewrite::kNumber)
                return Finding{at, "the number is not taken as one: a number must end within the first 40 "
                                   "characters of the line (counted after blanks are folded)"};
            if ((op.token == Token::kVariable || op.token == Token::kMemVariable) && p.rewrite != Rewrite::kVariable)
                return Finding{at, cat({"the line is too long to take the value of ", quote(referenceName(op.text)),
                                        ": with the value put in, it would pass 99 characters"})};
            if (op.token == Token::kLabel && !p.labelMarked)
                return Finding{at, "the label reference is not taken as one: it must begin within the first 50 "
                                   "characters of the line (counted after blanks are folded)"};
        }
        return std::nullopt;
    }

    // Unlike labelPlacement, this also accepts a variable defined below the line.
    bool findVariable(const std::string& name) const {
        for (const PreVariable& v : m_.preVariables)
            if (sameText(v.name, name)) return true;
        return false;
    }

    // Nothing is returned when some form takes as many operands as were written. Otherwise it
    // tries, in this order, a forgotten comma, too few operands and too many.
    std::optional<Finding> countProblem(const Shape& s, const std::vector<const TemplateShape*>& forms) const {
        const std::size_t k = s.operands.size();
        // The starting values lie outside the real counts, so that the first form sets both.
        std::size_t low = 99, high = 0;
        bool any = false;
        for (const TemplateShape* t : forms) {
            low = std::min(low, t->operands.size());
            high = std::max(high, t->operands.size());
            any = any || t->operands.size() == k;
        }
        if (any) return std::nullopt;
        for (std::size_t i = 0; i < k; ++i) {
            if (s.operands[i].token != Token::kSpaced) continue;
            // Supposes that the blank inside the operand was meant as a comma: `5 R1` becomes the
            // two operands `5` and `R1`. The idea is kept only if some form takes the new number
            // of operands.
            const Shape split = splitAtSpace(s, i);
            bool fitsCount = false;
            for (const TemplateShape* t : forms) fitsCount = fitsCount || t->operands.size() == split.operands.size();
            if (!fitsCount) continue;
            const Operand& op = s.operands[i];
            const std::size_t space = op.text.find(' ');
            // The nearest templates of the mended instruction, not of the line as written, so that
            // the suggestions match the comma being put in.
            const auto& near = nearTemplates(split);
            return Finding{op.pos + space,
                           cat({"missing comma between ", quote(op.text.substr(0, space)), " and ",
                                quote(op.text.substr(space + 1)), didYouMean(near)}),
                           templateFixes(near, split)};
        }
        const std::string mn = quote(s.mnemonic);
        // Here `low` is at least 1. With no operand at all the message says what is needed; with
        // some written, `low` is at least 2 and the message also mentions the comma. Both point at
        // the end of the instruction, where the operand is missing.
        if (k < low) {
            const std::string message =
                k == 0 ? cat({mn, " needs ", low == 1 ? "an operand" : countWord(low), low == 1 ? "" : " operands"})
                       : cat({"missing operand: ", mn, " takes ", countWord(low), " operands, separated by a comma"});
            return Finding{s.end, cat({message, asIn(nearTemplates(s))})};
        }
        if (high == 0) return Finding{s.operands[0].pos, cat({mn, " takes no operand"})};
        // Operands count from 0, so index `high` is the first one too many: with at most one
        // operand allowed, it is the second.
        const Operand& extra = s.operands[high];
        const char* operands = high == 1 ? " operand" : " operands";
        // The last operand is empty, so the text ends in a comma. The finding and its fix point at
        // the comma, one position before the empty operand, and the empty replacement removes it.
        if (extra.text.empty() && high + 1 == k && extra.pos > 0)
            return Finding{extra.pos - 1,
                           cat({"a comma ends the operands: ", mn, " takes ", countWord(high), operands,
                                "; remove the last comma"}),
                           {{extra.pos - 1, extra.pos, ""}}};
        const auto& near = nearTemplates(s);
        return Finding{extra.pos,
                       cat({"extra operand ", quote(extra.text), ": ", mn, " takes ", countWord(high), operands,
                            didYouMean(near)}),
                       templateFixes(near, s)};
    }

    // Joins the instruction again with one blank and bare commas, the way templates are written,
    // so that the result can be compared with their text. The default SIZE_MAX equals no operand
    // index, and the text then comes out without a replacement.
    static std::string writtenForm(const Shape& s, std::size_t replaced = SIZE_MAX, std::string_view with = {}) {
        std::string text(s.mnemonic);
        for (std::size_t j = 0; j < s.operands.size(); ++j) {
            text += j == 0 ? ' ' : ',';
            text += j == replaced ? with : s.operands[j].text;
        }
        return text;
    }

    // A form the simulator's trace prints ("OUT R0,(1)") copied into the
    // source, which writes the instruction as its template ("OUT 1").
    std::optional<Finding> traceForm(const Shape& s) const {
        const std::string written = writtenForm(s);
        for (const InstructionRow& row : kInstructionRows) {
            // Blanks at the end of the table's text are cut off, as they would keep the part after
            // the mark from matching.
            std::string_view trace(row.traceText);
            while (!trace.empty() && trace.back() == ' ') trace.remove_suffix(1);
            const std::size_t mark = trace.find('%');
            if (mark == std::string_view::npos) continue;
            // With a pattern such as `OUT R0,(%)` the part before is `OUT R0,(` and the part after
            // is `)`. In `OUT R0,(1)` that leaves 10 - 8 - 1 = 1 character, the value `1`.
            const std::string_view before = trace.substr(0, mark), after = trace.substr(mark + 1);
            const std::string_view text = written;
            // The text must be longer than both parts together, so that at least one character is
            // left for the value and the two matches cannot overlap.
            if (text.size() <= before.size() + after.size() || !sameText(text.substr(0, before.size()), before) ||
                !sameText(text.substr(text.size() - after.size()), after))
                continue;
            const std::string_view value =
                std::string_view(written).substr(before.size(), written.size() - before.size() - after.size());
            // What stands at the mark must be a value that a source line could hold there.
            // Otherwise the match is a coincidence and the next row is tried.
            const Token kind = classify(value);
            if (kind != Token::kNumber && kind != Token::kVariable && kind != Token::kLabel) continue;
            std::string source(row.sourceTemplate);
            // The last `N` is the operand; the mnemonic before it may contain an `N` of its own. A
            // row whose trace text has a mark must have an `N` in its source template, because
            // replace throws when rfind finds nothing.
            source.replace(source.rfind('N'), 1, value);
            return Finding{s.mnemonicPos,
                           cat({quote(written), " is the form the trace shows: the source writes ", quote(source)}),
                           {{s.mnemonicPos, s.end, source}}};
        }
        return std::nullopt;
    }

    static std::vector<const TemplateShape*> incrementForms(std::string_view mnemonic) {
        std::vector<const TemplateShape*> forms;
        for (const TemplateShape* t : templatesOf(mnemonic))
            if (std::string_view(t->text).find('+') != std::string_view::npos) forms.push_back(t);
        return forms;
    }

    // Ends a sentence about a misplaced increment in one of three ways: no such form, a single
    // one, or a list.
    static std::string incrementFormsText(std::string_view mnemonic) {
        const auto forms = incrementForms(mnemonic);
        if (forms.empty()) return cat({quote(mnemonic), " has no auto-increment form"});
        if (forms.size() == 1) return cat({"its only auto-increment form is ", templateList(forms)});
        return cat({"its auto-increment forms are ", templateList(forms, "and")});
    }

    // "(R1)+": the increment written after the parentheses.
    std::optional<Finding> incrementOutside(const Shape& s, std::size_t i) const {
        const Operand& op = s.operands[i];
        const std::string_view t = op.text;
        // Exactly five characters, as in `(R2)+`. Any digit is accepted here, so a register that
        // does not exist still gets the advice about where the increment goes.
        if (t.size() != 5 || t[0] != '(' || t[1] != 'R' || t[2] < '0' || t[2] > '9' || t[3] != ')' || t[4] != '+')
            return std::nullopt;
        // `(R1)+` gives `R1` from positions 1 and 2, and then `(R1+)`.
        const std::string inside = cat({"(", t.substr(1, 2), "+)"});
        const std::string message =
            cat({quote(t), " is no operand: an auto-increment is written inside the parentheses, ", quote(inside)});
        const std::string mended = writtenForm(s, i, inside);
        // The whole instruction is offered as a fix only when the mended text is exactly one of
        // the mnemonic's templates. Otherwise the message lists the increment forms there are.
        for (const TemplateShape* form : templatesOf(s.mnemonic))
            if (mended == form->text)
                return Finding{op.pos, cat({message, "; did you mean ", quote(mended), "?"}),
                               {{s.mnemonicPos, s.end, mended}}};
        return Finding{op.pos, cat({message, "; ", incrementFormsText(s.mnemonic)})};
    }

    // The last resort: the mnemonic exists, the number of operands is right and no single operand
    // is malformed, but no form takes this combination. It looks for one operand to blame before
    // rejecting them together.
    Finding formProblem(const Shape& s, const std::vector<const TemplateShape*>& forms) const {
        const std::size_t k = s.operands.size();
        const std::vector<const TemplateShape*>& best = nearTemplates(s);
        if (!best.empty() && best[0]->operands.size() == k) {
            // The places where the nearest template disagrees. Blaming an operand makes sense only
            // if it is the only one; with two or more, the general message at the end is used.
            std::vector<std::size_t> off;
            for (std::size_t i = 0; i < k; ++i)
                if (!fits(s.operands[i], best[0]->operands[i], i + 1 == k)) off.push_back(i);
            if (off.size() == 1 && s.operands[off[0]].token == Token::kIncrement) {
                const std::size_t i = off[0];
                return {s.operands[i].pos, cat({doesNotTake(s, i), ": ", incrementFormsText(s.mnemonic)})};
            }
            if (off.size() == 1 && isRegisterLike(s.operands[off[0]].token)) {
                const std::size_t i = off[0];
                // The forms that agree with each operand except the one in question. They show
                // what could stand in its place if the rest of the line is kept.
                std::vector<const TemplateShape*> others;
                for (const TemplateShape* t : forms) {
                    if (t->operands.size() != k) continue;
                    bool rest = true;
                    for (std::size_t j = 0; j < k; ++j)
                        if (j != i) rest = rest && fits(s.operands[j], t->operands[j], j + 1 == k);
                    if (rest) others.push_back(t);
                }
                // Up to three such forms are named as the complete choice. With more, or none, the
                // nearest templates are suggested instead.
                if (!others.empty() && others.size() <= 3)
                    return {s.operands[i].pos, cat({doesNotTake(s, i), ": only ", templateList(others, "and"),
                                                    others.size() == 1 ? " exists" : " exist"})};
                return {s.operands[i].pos, cat({doesNotTake(s, i), didYouMean(best)}), templateFixes(best, s)};
            }
        }
        for (const Operand& op : s.operands) {
            if (!isValueLike(op.token)) continue;
            // True when the forms of this mnemonic use nothing but registers. The answer does not
            // depend on the operand, so a false one ends the outer loop too.
            bool registersOnly = true;
            for (const TemplateShape* t : forms)
                for (const Token kind : t->kinds)
                    registersOnly = registersOnly && (kind == Token::kRegister || kind == Token::kIndirect ||
                                                      kind == Token::kIncrement);
            if (!registersOnly) break;
            // With a single operand the nearest templates are a fair suggestion. With two,
            // replacing the value by some register would change the meaning, so the advice is to
            // load it into a register first.
            if (k < 2)
                return {op.pos, cat({quote(s.mnemonic), " works on registers only, not on a value", didYouMean(best)}),
                        templateFixes(best, s)};
            return {op.pos, cat({quote(s.mnemonic), " works on registers only: load ", quote(op.text),
                                 " into a register first (with `MOV N,R1`, for example)"})};
        }
        // Points at the first operand, since the combination as a whole is at fault; without
        // operands, at the end of the instruction.
        const std::size_t from = s.operands.empty() ? s.end : s.operands[0].pos;
        std::string written;
        for (std::size_t i = 0; i < k; ++i) {
            if (i > 0) written += ',';
            written += s.operands[i].text;
        }
        return {from, cat({"no form of ", quote(s.mnemonic), " takes ", quote(written), didYouMean(best)}),
                templateFixes(best, s)};
    }

    // "`MOV` does not take `R7` as its first operand" (no place for a lone operand).
    static std::string doesNotTake(const Shape& s, std::size_t i) {
        return cat({quote(s.mnemonic), " does not take ", quote(s.operands[i].text),
                    s.operands.size() > 1 ? " as its " : "", s.operands.size() > 1 ? ordinal(i) : "",
                    s.operands.size() > 1 ? " operand" : ""});
    }

    // ---- Errors -------------------------------------------------------------

    void reportError(std::size_t r) {
        // Builds one finding for a rejected read and adjusts it for lines read in several pieces.
        // Each branch of the switch must leave `f` set, because the code after it uses `f` without
        // asking.
        const PassRead& res = results_[r];
        const Piece& p = pieceOf(r);
        std::optional<Finding> f;
        switch (res.verdict) {
            case Verdict::kName: {
                // The name as written in the source, up to the first blank, so that the message
                // can give its real length.
                const std::string_view name = std::string_view(p.norm).substr(0, p.norm.find(' '));
                f = Finding{0, cat({"name ", quote(name), " is ", std::to_string(name.size()),
                                    " characters long: a name has at most 11, its `", name.substr(0, 1), "` included"})};
                break;
            }
            case Verdict::kTable:
                // The count goes up with each report: the first name that does not fit is 50 + 1 +
                // 0 = 51, the next 52. The numbers are right because run() reports the reads in
                // order.
                f = Finding{0, cat({quote(res.name), " does not fit in the table: it holds 50 variables and labels "
                                                     "together, and this would be name ",
                                    std::to_string(kMaxNames + 1 + tableOverflows_++)})};
                break;
            case Verdict::kMemory: {
                // A two-byte instruction at address 255 starts inside memory and only its second
                // byte falls outside. Any other overflow starts past the end and is given with its
                // address.
                const std::string where =
                    res.size == 2 && res.address == kMemorySize - 1
                        ? "this two-byte instruction at address 255 would need address 256"
                        : cat({"this instruction would stand at address ", std::to_string(res.address),
                               ", past the last address 255"});
                // Reached for the first overflow only, since reported_ holds back the later ones.
                // moreOverflow_ already has its final value, because takeVerdicts has gone through
                // the reads.
                f = Finding{1, moreOverflow_ == 0
                                   ? cat({"the program does not fit in memory: ", where})
                                   : cat({"the program does not fit in memory: ", where, " (and ",
                                          std::to_string(moreOverflow_), " more instruction",
                                          moreOverflow_ == 1 ? "" : "s", " after it)"})};
                break;
            }
            default:
                if (p.norm.empty() || p.norm[0] != ' ') {
                    f = firstColumn(p);
                } else {
                    // The explanation drawn from the source comes first, then one drawn from the
                    // verdict, and last a plain statement that does not depend on either, so that
                    // `f` always ends up set.
                    f = explainInstruction(r);
                    if (!f && res.verdict == Verdict::kUndefinedLabel) f = undefinedLabel(r);
                    if (!f && res.verdict == Verdict::kOperand)
                        f = Finding{1, cat({quote(std::string_view(p.norm).substr(1)), " has no operand"})};
                    if (!f) f = Finding{1, cat({quote(std::string_view(p.norm).substr(1)), " is no instruction"})};
                }
                break;
        }
        const std::size_t index = static_cast<std::size_t>(&p - m_.pieces.data());
        // The next piece belongs to the same line, so this one was cut off, and the cut itself may
        // be the cause of the error. A name that is too long has its own explanation and does not
        // get this addition.
        if (index + 1 < m_.pieces.size() && m_.pieces[index + 1].line == p.line && m_.pieces[index + 1].offset > 0 &&
            res.verdict != Verdict::kName)
            f->message = cat({f->message, " (the line is cut after column ",
                              std::to_string(m_.pieces[index + 1].startColumn - 1),
                              ": a line is read in pieces of 99 characters)"});
        // The piece begins inside a line. What the user sees as one line is handled as several,
        // and the message has to say so before anything else makes sense.
        if (p.offset > 0) {
            const std::string continuation = cat({"line longer than 98 characters: from column ",
                                                  std::to_string(p.startColumn), " on it is read as a line of its own"});
            // The piece is a fragment, so advice about its mnemonic or operands would lead astray.
            // The finding is replaced as a whole, which also drops its fixes. For other verdicts
            // the message is kept and only introduced.
            if (res.verdict == Verdict::kCode || res.verdict == Verdict::kOperand)
                f = Finding{0, cat({continuation, ", and ", quote(p.norm), " is no instruction"})};
            else
                f->message = cat({continuation, "; ", f->message});
            // Keeps longLines from adding its warning, since this error already says that the line
            // is too long.
            brokenLines_.insert(p.line);
        }
        // The pieces after the first of a long line: one error speaks for them all.
        add(p.offset > 0 ? kContinuation : 100 + static_cast<int>(res.verdict), Severity::kError, p, f->pos,
            std::move(f->message), std::move(f->fixes));
    }

    // For rejected lines without a leading blank. A semicolon or a colon at the end points to the
    // habits of another assembler and is answered as such before the general rule about
    // indentation.
    Finding firstColumn(const Piece& p) const {
        const std::string_view norm = p.norm;
        if (norm[0] == ';') return {0, "`;` does not begin a comment: comments begin with `/`"};
        if (norm.back() == ':' && norm.find(' ') == std::string::npos && norm.size() > 1)
            return {0, cat({quote(norm), " is no label definition: a label is written `#", norm.substr(0, norm.size() - 1),
                            "`, alone on its line, in the first column"})};
        // `MOV 5,R1` in the first column is read as `OV 5,R1`. Showing that text explains a
        // rejection that would otherwise look arbitrary.
        return {0, cat({"this instruction is not indented: the first character of such a line is dropped, so it is "
                        "read as ",
                        quote(norm.substr(1)), "; indent the line with a space or a tab"})};
    }

    // ---- Warnings -----------------------------------------------------------

    // What the passes made of a piece: its first read tells.
    std::string becomes(std::size_t pieceIndex) const {
        // The first read stands for the piece. Without any read, nothing of it reached the passes,
        // and it is described as empty.
        const int r = firstRead(pieceIndex);
        if (r < 0) return "which is empty";
        const PassRead& res = results_[static_cast<std::size_t>(r)];
        if (!res.read) return "which comes after END and is not read";
        // An instruction leaves the switch, because its verdict still decides between END, a line
        // with nothing to assemble, and real code with an address.
        switch (res.kind) {
            case Kind::kComment: return "which is a comment";
            case Kind::kBlank: return "which is empty";
            case Kind::kVariable: return cat({"which defines the variable ", quote(res.name)});
            case Kind::kLabel: return cat({"which defines the label ", quote(res.name)});
            case Kind::kInstruction: break;
        }
        if (res.verdict == Verdict::kEnd) return "which is END";
        if (res.verdict == Verdict::kSkipped) return "which holds nothing to assemble";
        return cat({"which is assembled as ", quote(std::string_view(res.text).substr(1)), " at address ",
                    std::to_string(res.address)});
    }

    void longLines() {
        // The pieces of a line stand one after the other.
        for (std::size_t i = 0; i < m_.pieces.size();) {
            const int line = m_.pieces[i].line;
            std::size_t next = i + 1;
            while (next < m_.pieces.size() && m_.pieces[next].line == line) ++next;
            const std::size_t pieces = next - i;
            // The second piece, where the unexpected line begins. It is noted before `i` moves on
            // to the next line.
            const std::size_t first = i + 1;
            i = next;
            // Lines read whole need no warning, and those in brokenLines_ already have an error
            // with the same explanation.
            if (pieces < 2 || brokenLines_.count(line) > 0) continue;
            const Piece& p = m_.pieces[first];
            // The line with its carriage return, if any.
            const std::size_t lineStart = m_.lines.start(line);
            // The last line has no line after it, so the end is held to the size of the source.
            const std::size_t lineEnd = std::min(m_.lines.start(line + 1), m_.source.size());
            std::string_view text = m_.source.substr(lineStart, lineEnd - lineStart);
            if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
            // The carriage return is blamed only when the line would have fitted without it. With
            // 98 characters, `\r` and `\n` make 100 bytes, one more than the 99 of a piece;
            // without the `\r` they would fit.
            const bool carriageReturn = !text.empty() && text.back() == '\r' && text.size() <= kReadSize;
            push(atColumn(Severity::kWarning, line, p.startColumn,
                          cat({"line longer than 98 characters: from column ", std::to_string(p.startColumn),
                               " on it is read as a line of its own, ", becomes(first),
                               pieces > 2 ? "; in all, the line is read as " : "",
                               pieces > 2 ? std::to_string(pieces) : "", pieces > 2 ? " lines" : "",
                               carriageReturn ? " (the carriage return at the end counts as a character)" : ""})),
                 kLongLine);
        }
    }

    void definitionWarnings() {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            // Runs from the oldest entry, so the match found is the definition in use, and the
            // `break` gives one warning for each repetition. A third definition is also compared
            // with the first one, not with the second.
            for (std::size_t j = 0; j < i; ++j) {
                if (!sameText(table_[j].name, table_[i].name)) continue;
                const Entry& a = table_[j];
                const Entry& b = table_[i];
                const bool label = a.name[0] == '#';
                push(atColumn(Severity::kWarning, lineOf(static_cast<std::size_t>(b.read)), 1,
                              cat({label ? "label " : "variable ", quote(a.name),
                                   " is defined twice: the first definition, on line ",
                                   std::to_string(lineOf(static_cast<std::size_t>(a.read))), label ? " (address " : " (value ",
                                   std::to_string(a.value), "), is the one used"})),
                     kDefinedTwice);
                break;
            }
        }
        for (std::size_t i = 0; i < m_.preVariables.size(); ++i) {
            const PreVariable& later = m_.preVariables[i];
            // Compares a variable with those defined before it, because the earlier one is found
            // first when uses are searched as plain text. One warning for each later name is
            // enough, hence the `break` at the end.
            for (std::size_t j = 0; j < i; ++j) {
                const PreVariable& earlier = m_.preVariables[j];
                // An equal name has been reported as defined twice above. Here only a different
                // name that contains the earlier one matters.
                if (sameText(earlier.name, later.name) || !holdsText(later.name, earlier.name)) continue;
                const Piece& p = m_.pieces[static_cast<std::size_t>(later.piece)];
                const std::string line = std::to_string(lineOfPiece(earlier.piece));
                const std::string laterName = quote(later.name), earlierName = quote(earlier.name);
                if (later.name.compare(0, earlier.name.size(), earlier.name) == 0)
                    add(kPrefixName, Severity::kWarning, p, 0,
                        cat({laterName, " begins with the name of ", earlierName, " (line ", line, "): a use of ",
                             laterName, " is read as ", earlierName, " followed by ",
                             quote(std::string_view(later.name).substr(earlier.name.size())),
                             "; give the two names different beginnings"}));
                else
                    add(kPrefixName, Severity::kWarning, p, 0,
                        cat({laterName, " holds the name of ", earlierName, " (line ", line, "): a use of ", laterName,
                             " is read as a use of ", earlierName, "; rename one of them"}));
                break;
            }
        }
        // A label counts as used wherever an instruction line names it, also
        // on a line that has an error of its own, and where a message offers it.
        // Each use marks the first definition of its name, the one looked up.
        std::vector<bool> used(table_.size());
        auto use = [&](std::string_view name) {
            if (const Entry* e = lookup(name)) used[static_cast<std::size_t>(e - table_.data())] = true;
        };
        // Relies on the errors having been reported already: a label that a message proposes as
        // the correction would otherwise also be called unused.
        for (const Item& item : out_)
            for (const Fix& f : item.d.fixes)
                if (!f.replacement.empty() && f.replacement[0] == '#') use(f.replacement);
        for (std::size_t r = 0; r < results_.size(); ++r) {
            const PassRead& res = results_[r];
            if (!res.read || res.kind != Kind::kInstruction) continue;
            const std::string_view norm = pieceOf(r).norm;
            // Position 0 is skipped, as it is not part of the instruction. Each `#` on the line is
            // followed up, so a line with several references marks them all.
            for (std::size_t at = norm.find('#', 1); at != std::string::npos; at = norm.find('#', at + 1))
                use(referenceView(norm.substr(at)));
            // A misspelt reference is offered the label; that one is not unused.
            if (res.verdict == Verdict::kUndefinedLabel)
                for (const std::string& near : nearestNames(res.name, '#', 0)) use(near);
        }
        for (std::size_t i = 0; i < table_.size(); ++i) {
            const Entry& e = table_[i];
            // Skips variables, and also repeated definitions: lookup returns the first entry, so a
            // later one with the same name is not `e`. That one already has its own warning.
            if (e.name[0] != '#' || lookup(e.name) != &e || used[i]) continue;
            push(atColumn(Severity::kWarning, lineOf(static_cast<std::size_t>(e.read)), 1,
                          cat({"label ", quote(e.name), " is never used"})),
                 kUnusedLabel);
        }
    }

    void instructionWarnings() {
        for (std::size_t r = 0; r < results_.size(); ++r) {
            const PassRead& res = results_[r];
            if (!res.read) continue;
            const Piece& p = pieceOf(r);
            if (res.kind == Kind::kLabel && res.verdict == Verdict::kOk) {
                const std::size_t n = static_cast<std::size_t>(res.nameLength);
                if (n < res.text.size()) {
                    // For `#LOOP MOV 5,R1` n is 5, the character there is a blank, and the rest
                    // starts at 6. When the name ended for another reason than a blank, that
                    // character belongs to the rest.
                    const std::string_view rest = std::string_view(res.text).substr(n + (res.text[n] == ' ' ? 1 : 0));
                    // A single blank after the name leaves nothing behind and is not worth a
                    // warning.
                    if (!rest.empty())
                        add(kTextAfterLabel, Severity::kWarning, p, n + (res.text[n] == ' ' ? 1 : 0),
                            cat({"the text after the label's name is ignored: ", quote(rest),
                                 " is not assembled; put it on a line of its own"}));
                }
            }
            if (res.kind == Kind::kVariable && res.verdict == Verdict::kOk) variableValue(r);
            if (res.kind != Kind::kInstruction) continue;
            // Nothing was assembled from the line. If it holds more than its leading blank, it is
            // taken for an indented definition, and its first word is named.
            if (res.verdict == Verdict::kSkipped) {
                if (p.norm.size() > 1 && p.norm[0] == ' ') {
                    const std::size_t space = p.norm.find(' ', 1);
                    const std::string_view word =
                        std::string_view(p.norm).substr(1, space == std::string::npos ? space : space - 1);
                    add(kIndentedDefinition, Severity::kWarning, p, 1,
                        cat({quote(word), " is indented, so the line is read as an instruction and defines no ",
                             p.norm[1] == '#' ? "label" : "variable", "; write the definition in the first column"}));
                }
                continue;
            }
            // What follows compares the value and text that were assembled with the source, so
            // lines with an error are left out.
            if (res.verdict != Verdict::kOk) continue;
            if (p.norm.empty() || p.norm[0] != ' ')
                add(kFirstCharacterDropped, Severity::kWarning, p, 0,
                    cat({"the line does not begin with a blank, so its first character ",
                         quote(std::string_view(p.norm).substr(0, 1)), " is dropped and the rest is assembled as ",
                         quote(std::string_view(res.text).substr(1))}));
            // Stops at 255 because larger values get the byte warning below. The warning is placed
            // where the value was put in, so a line on which nothing was replaced has no place for
            // it.
            if (res.size == 2 && res.valueOperand && res.value >= simulator::kPortCount && res.value <= 255 &&
                isPortInstruction(res.text) && p.rewrite != Rewrite::kNone)
                add(kNoPort, Severity::kWarning, p, p.rewritePos,
                    cat({"there is no port ", std::to_string(res.value), ": the ports are 0 to ",
                         std::to_string(simulator::kPortCount - 1)}));
            // A byte can be meant as signed or unsigned, so the whole range from -128 to 255
            // passes without a warning.
            if (res.size == 2 && res.valueOperand && (res.value > 255 || res.value < -128)) {
                // The byte that really ends up in memory: 300 gives 44, and -200 gives 56. The
                // conversion to unsigned comes first, so negative values wrap modulo 256 as well.
                const std::string byte = std::to_string(static_cast<std::uint32_t>(res.value) & 0xFFu);
                if (p.rewrite == Rewrite::kNumber) {
                    // Quoted from the source, so leading zeros and numbers too long for res.value
                    // appear as they were written.
                    const std::string_view number =
                        std::string_view(p.norm).substr(p.rewritePos, p.rewriteEnd - p.rewritePos);
                    add(kByteOverflow, Severity::kWarning, p, p.rewritePos,
                        cat({number, " does not fit in a byte: the byte ", byte, " (", number,
                             " modulo 256) is assembled"}));
                } else if (p.rewrite == Rewrite::kVariable) {
                    add(kByteOverflow, Severity::kWarning, p, p.rewritePos,
                        cat({quote(m_.preVariables[static_cast<std::size_t>(p.variable)].name), " is ",
                             std::to_string(res.value), ", which does not fit in a byte: the byte ", byte,
                             " is assembled"}));
                }
            }
        }
    }

    // Whether a read such as " OUT N$012" is an instruction whose operand is
    // a port number.
    static bool isPortInstruction(std::string_view text) {
        const std::size_t dollar = text.find('$');
        if (text.size() < 2 || dollar == std::string_view::npos) return false;
        // For ` OUT N$012` the `$` is at 6, so the five characters from 1 give `OUT N`, which is
        // compared with the table's source template.
        const std::string_view form = text.substr(1, dollar - 1);
        for (const InstructionRow& row : kInstructionRows)
            if (row.operand == OperandKind::kPort && form == row.sourceTemplate) return true;
        return false;
    }

    // A variable's value that is no plain decimal number, and what it is read as.
    void variableValue(std::size_t r) {
        // Compares the text of a definition's value with the number the passes took from it, and
        // warns when they differ or when the text is not a plain number. A plain value that was
        // read as written returns early.
        const PassRead& res = results_[r];
        const std::size_t n = static_cast<std::size_t>(res.nameLength);
        // Nothing stands after the name, so there is no text to compare. Past this point `value`
        // has at least one character, which the tests of value[0] need.
        if (n + 1 >= res.text.size()) return;
        const std::string_view value = std::string_view(res.text).substr(n + 1);
        // From here `digits` is the index of the first character that is not a digit, and `sign`
        // the index where the digits begin. digits > sign therefore means that at least one digit
        // was found.
        std::size_t digits = value[0] == '+' || value[0] == '-' ? 1 : 0;
        const std::size_t sign = digits;
        while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') ++digits;
        if (digits == value.size() && digits > sign) {
            // All digits: only a number past 32 bits is not taken as written.
            std::string_view plain = value.substr(sign);
            // Leading zeros do not change a number: `007` becomes `7`. For `000` the search finds
            // nothing and the minimum leaves the last zero in place, so the text does not become
            // empty.
            plain.remove_prefix(std::min(plain.find_first_not_of('0'), plain.size() - 1));
            // Widened before the sign is changed, because the smallest 32-bit value has no
            // positive counterpart in 32 bits. The sign itself is left out on both sides: for
            // `-5`, `5` is compared with `5`.
            const std::string taken = std::to_string(res.value < 0 ? -static_cast<long long>(res.value) : res.value);
            if (plain == taken) return;
        }
        const std::string readAs = cat({"the value ", quote(value), " is read as ", std::to_string(res.value)});
        std::string message;
        // Digits only, and yet not what was read, as plain decimal numbers that match have
        // returned above.
        if (digits == value.size() && digits > sign) {
            message = cat({readAs, ": it does not fit in 32 bits"});
        } else if (digits > sign) {
            message = cat({readAs, ": only the digits before ", quote(value.substr(digits, 1)), " count",
                           value.size() > 2 && value[0] == '0' && value[1] == 'X' ? "; values are written in decimal"
                                                                                  : ""});
        } else if (value[0] == '\'') {
            message = cat({readAs, ": there are no character constants; write the character's code in decimal"});
            const Piece& p = pieceOf(r);
            // The name takes n characters, then come a blank and the quote, so the character
            // stands at n + 2. In `$A 'x'` n is 2 and the x is at 4.
            const std::size_t at = n + 2;
            if (value.size() >= 3 && value[2] == '\'' && at < p.norm.size()) {
                // Taken from the raw text for the same reason as in numberProblem: the code must
                // be that of the character typed.
                const unsigned char c = static_cast<unsigned char>(p.raw[p.normToRaw[at]]);
                if (c > 32 && c < 127) message = cat({message, " (", std::to_string(c), ")"});
            }
        } else if (value[0] == '$') {
            message = cat({readAs, ": a value is written as a number, not as a variable"});
            // If the name is a known variable, its number is added, since that is what has to be
            // written in its place.
            for (const PreVariable& v : m_.preVariables)
                if (sameText(v.name, referenceView(value))) {
                    message = cat({message, " (", quote(v.name), " is ", std::to_string(v.value), ")"});
                    break;
                }
        } else {
            message = cat({readAs, ": a value is written in decimal digits"});
        }
        add(kVariableValue, Severity::kWarning, pieceOf(r), n + 1, std::move(message));
    }

    // Whether the last instruction jumps back for good: JMP to a label at or
    // before it, an endless loop that needs no STOP.
    bool endsInLoop(std::size_t r) const {
        const PassRead& res = results_[r];
        if (!res.labelOperand || res.size != 2) return false;
        const Piece& p = pieceOf(r);
        // Only an unconditional jump by name counts. Any other last instruction leaves the
        // question of a missing STOP open.
        if (mnemonicOf(p.norm) != "JMP") return false;
        const Entry* target = lookup(res.name);
        // The value of a label is its address. A jump to its own address counts too, as that is
        // the shortest endless loop; a jump forward does not.
        return target != nullptr && target->value <= res.address;
    }

    // Judges the program as a whole: nothing to assemble, no STOP, and text after END. The first
    // two are withheld when there are errors, the last is not.
    void programWarnings() {
        bool stop = false, anyInstruction = false;
        std::size_t last = 0;
        for (std::size_t r = 0; r < results_.size(); ++r) {
            const PassRead& res = results_[r];
            if (!res.read || res.kind != Kind::kInstruction || res.verdict == Verdict::kSkipped) continue;
            // Instructions after END do not belong to the program, so a STOP among them would not
            // count.
            if (res.verdict == Verdict::kEnd) break;
            anyInstruction = true;
            last = r;
            const Piece& p = pieceOf(r);
            // A STOP anywhere is enough. The check does not follow jumps to see whether a run gets
            // there.
            if (p.norm.size() > 1 && mnemonicOf(p.norm) == "STOP") stop = true;
        }
        // Judged only on a program that assembles: a line with an error may
        // well be the STOP that was meant.
        if (!anyInstruction && errorPieces_.empty()) {
            Diagnostic d = atColumn(Severity::kWarning, 1, 1,
                                    m_.source.empty() ? "the source is empty: there is nothing to assemble"
                                                      : "the source holds no instruction: there is nothing to assemble");
            push(std::move(d), kNothing);
        }
        if (anyInstruction && !stop && errorPieces_.empty() && !endsInLoop(last)) {
            // The warning stands on the END line when there is one, and otherwise on the last
            // instruction.
            const std::size_t at = endRead_ >= 0 ? static_cast<std::size_t>(endRead_) : last;
            add(kNoStop, Severity::kWarning, pieceOf(at), 1,
                "the program has no STOP: a run does not end after the last instruction but goes on through "
                "the rest of memory");
        }
        if (endRead_ < 0) return;
        const int endPiece = pieceIndex(static_cast<std::size_t>(endRead_));
        // Looks for the first piece after END with something in it; blank lines and comments there
        // are harmless. One warning covers the rest, so the loop then stops.
        for (std::size_t i = static_cast<std::size_t>(endPiece) + 1; i < m_.pieces.size(); ++i) {
            const Piece& p = m_.pieces[i];
            if (p.comment || p.norm.empty()) continue;
            add(kAfterEnd, Severity::kWarning, p, p.norm[0] == ' ' ? 1 : 0,
                cat({"END on line ", std::to_string(lineOfPiece(endPiece)),
                     " ends the source: this line and the lines after it are not assembled"}));
            break;
        }
    }

    void safetyNet() {
        // seedErrorLine counts intermediate lines from 1 and is used here as a piece number. A
        // value of 0 gives -1, and nothing is added.
        const int piece = options_.seedErrorLine - 1;
        if (piece < 0 || piece >= static_cast<int>(m_.pieces.size())) return;
        // The piece already has an error with a better explanation. This check works only because
        // it runs after the other steps have filled errorPieces_.
        if (std::find(errorPieces_.begin(), errorPieces_.end(), piece) != errorPieces_.end()) return;
        const Piece& p = m_.pieces[static_cast<std::size_t>(piece)];
        add(kRejected, Severity::kError, p, 0, cat({"the assembler rejects this line, read as ", quote(p.inter)}));
    }

    // A reference, as are the two below it, so the reading and the options have to outlive the
    // checker.
    const Reading& m_;
    const DiagnoseOptions& options_;
    // The same vector as m_.reads, without the const: results_[r] and m_.reads[r] are one element,
    // and a verdict settled in takeVerdicts is seen through both names.
    std::vector<PassRead>& results_;
    std::vector<bool> reported_;  // false for the overflow lines after the first one
    // Accepted definitions in the order read. Searches go from the front, which makes the first
    // definition of a name the one that counts.
    std::vector<Entry> table_;
    std::unordered_set<std::string> failedNames_;  // names whose definition was rejected
    // Indices into m_.pieces of the errors made by add(), in the order reported. A piece may
    // appear more than once.
    std::vector<int> errorPieces_;
    // Source lines with an error in a later piece, which longLines leaves out.
    std::set<int> brokenLines_;
    // This and the other mutable members are filled on the first question from const methods. They
    // hold only what can be worked out from the reading, so they do not change an answer.
    mutable bool definitionsIndexed_ = false;
    mutable std::map<std::string, int> plainDefinitions_;
    mutable std::map<std::string, int> indentedDefinitions_;
    mutable std::vector<int> firstRead_;  // the first read of each piece, once asked
    // A diagnostic with what it is about, so that a line gets each kind
    // once, and its place in the order found.
    struct Item {
        Diagnostic d;
        int kind = 0;
        std::size_t order = 0;
    };
    // `order` is the size before the item is added, so it grows by one with each push and no two
    // items share it.
    void push(Diagnostic d, int kind) { out_.push_back({std::move(d), kind, out_.size()}); }
    std::vector<Item> out_;
    // Bounds the memory used for a source with thousands of differently shaped mistakes. Beyond it
    // the answers are computed anew each time and kept in uncached_.
    static constexpr std::size_t kNearCacheSize = 4096;
    mutable std::unordered_map<std::string, std::vector<const TemplateShape*>> nearCache_;
    mutable std::vector<const TemplateShape*> uncached_;  // the last answer once the cache is full
    int endRead_ = -1;
    int moreOverflow_ = 0;
    // How many names have been reported as too many for the table so far; reportError counts on
    // from it.
    int tableOverflows_ = 0;
};

}  // namespace

}  // namespace diag

// The judging pass must have filled in the verdicts of `reading` before this call. Some of them
// are changed here, so a caller that wants the original verdicts has to look at them first.
std::vector<Diagnostic> diagnoseReading(Reading& reading, const DiagnoseOptions& options) {
    return diag::Checker(reading, options).run();
}

}  // namespace zorvi::assembler

/*
 * Splits an instruction line into a mnemonic and classified operands, and finds the table
 * templates closest to it for use in suggestions. parseShape() does the splitting and leans on
 * classify() for the operand kinds; splitAtSpace() offers a second reading where a comma may be
 * lacking. The templates are cut up the same way once, on first use, and the lookups by mnemonic
 * hold pointers into that one list, which must therefore never change or move. nearestTemplates()
 * weighs spelling and operands together through operandDistance(), while nearestMnemonics() weighs
 * the spelling alone. A lower score is a closer match, and ties come out in table order.
 */
#include "instruction_shape.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <unordered_map>

#include "instruction_set.h"

namespace zorvi::assembler::diag {

namespace {

// Replacing an operand of the wrong kind (2.0) must stay cheaper than dropping it and adding the
// right one (3.0); otherwise operandDistance() would never choose the replacement.
constexpr double kMissing = 1.5;  // an operand too many or too few
constexpr double kOff = 2.0;      // an operand of another kind altogether

// False for an empty text, so that a lone "R", "+" or "-" is not taken for a register or a signed
// number.
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Accepts R0 to R3; looksLikeRegister() takes R with any digits, so it has to be asked second to
// tell R7 from R3.
bool isRegisterName(std::string_view s) { return s.size() == 2 && s[0] == 'R' && s[1] >= '0' && s[1] <= '3'; }
bool looksLikeRegister(std::string_view s) { return s.size() >= 2 && s[0] == 'R' && allDigits(s.substr(1)); }

// Moves `pos` past the blanks dropped in front, so that it still points at the operand's first
// character in the line. Blanks at the end leave it alone.
std::string_view trim(std::string_view s, std::size_t& pos) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
        ++pos;
    }
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Mnemonics of other processors that students bring along.
struct Alias {
    const char* word;
    const char* mnemonic;
};
// The count has to match the list: with fewer entries than declared, the rest would have a null
// `word`, which aliasOf() passes on to sameText().
constexpr std::array<Alias, 34> kAliases = {{
    {"HALT", "STOP"},  {"HLT", "STOP"},   {"LD", "MOV"},    {"LDA", "MOV"},    {"LDR", "MOV"},
    {"LOAD", "MOV"},   {"ST", "MOV"},     {"STA", "MOV"},   {"STR", "MOV"},    {"STORE", "MOV"},
    {"JE", "JZ"},      {"JEQ", "JZ"},     {"BEQ", "JZ"},    {"JNE", "JNZ"},    {"BNE", "JNZ"},
    {"JUMP", "JMP"},   {"GOTO", "JMP"},   {"JP", "JMP"},    {"CLR", "CLEAR"},  {"NOT", "INV"},
    {"CPL", "INV"},    {"SHL", "RL"},     {"ROL", "RL"},    {"SHR", "RR"},     {"ROR", "RR"},
    {"RETURN", "RET"}, {"JSR", "CALL"},   {"DELAY", "WAIT"}, {"SLEEP", "WAIT"}, {"EOR", "XOR"},
    {"CP", "CMP"},     {"INCR", "INC"},   {"DECR", "DEC"},  {"OUTP", "OUT"},
}};

// The replacement for a foreign mnemonic, or nullptr when the list has none; callers test for null
// before comparing.
const char* aliasOf(std::string_view word) {
    for (const Alias& a : kAliases)
        if (sameText(word, a.word)) return a.mnemonic;
    return nullptr;
}

// The cost of operand `w` where the template has operand `j`.
double substitution(const Operand& w, const TemplateShape& t, std::size_t j, bool last) {
    const std::string& pattern = t.operands[j];
    if (fits(w, pattern, last)) return 0;
    const Token token = w.token;
    const Token p = t.kinds[j];
    // Numbers and variables have already fitted at no cost. A label gets here only when it is not
    // the last operand, and then costs 0.5, as do other values written in a wrong form; a value in
    // parentheses costs 1.
    if (p == Token::kLetterN) {
        switch (token) {
            case Token::kLabel:
            case Token::kSigned:
            case Token::kBadNumber:
            case Token::kCharacter:
            case Token::kLetterN:
            case Token::kWord:
                return 0.5;
            case Token::kMemNumber:
            case Token::kMemVariable:
            case Token::kMemLabel:
                return 1;
            case Token::kEmpty:
                return kMissing;
            default:
                return kOff;
        }
    }
    if (p == Token::kMemNumber) {
        switch (token) {
            case Token::kMemLabel:
                return 0.5;
            case Token::kNumber:
            case Token::kVariable:
            case Token::kLabel:
            case Token::kSigned:
            case Token::kBadNumber:
            case Token::kWord:
                return 1;
            case Token::kIndirect:
                return kMissing;
            default:
                return kOff;
        }
    }
    // The same kind but another text, such as R1 where the template has R0: fits() compares
    // registers by their text, so this is a near miss and not a match.
    if (token == p) return 1;
    if (token == Token::kBadRegister && (p == Token::kRegister || p == Token::kIndirect)) return 1;
    if ((token == Token::kIndirect && p == Token::kIncrement) || (token == Token::kIncrement && p == Token::kIndirect))
        return 1;
    if ((token == Token::kRegister && p == Token::kIndirect) || (token == Token::kIndirect && p == Token::kRegister))
        return kMissing;
    if (token == Token::kWord) return kMissing;
    return kOff;
}

// Cuts each row's template at its first space and then at its commas. END is added after the rows,
// which is why the score array in nearestTemplates() has one place more than kInstructionCount.
std::vector<TemplateShape> makeShapes() {
    std::vector<TemplateShape> shapes;
    auto add = [&shapes](const char* text) {
        TemplateShape t;
        t.text = text;
        const std::string_view s(text);
        const std::size_t space = s.find(' ');
        t.mnemonic = std::string(s.substr(0, space));
        if (space != std::string_view::npos) {
            std::string_view rest = s.substr(space + 1);
            while (true) {
                const std::size_t comma = rest.find(',');
                t.operands.emplace_back(rest.substr(0, comma));
                // "(N)" reads as a number in parentheses, "N" as the letter.
                t.kinds.push_back(t.operands.back() == "(N)" ? Token::kMemNumber : classify(t.operands.back()));
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
        shapes.push_back(t);
    };
    for (const InstructionRow& row : kInstructionRows) add(row.sourceTemplate);
    add("END");
    return shapes;
}

}  // namespace

// The order of the tests decides. Blanks come first, so "R0 5" is one kSpaced operand, and plain
// digits come before the test for a leading digit, which leaves kBadNumber for texts such as
// "12AB". Whatever matches nothing, "()" included, is a kWord.
Token classify(std::string_view s) {
    if (s.empty()) return Token::kEmpty;
    if (s.find(' ') != std::string_view::npos) return Token::kSpaced;
    if (s == "N") return Token::kLetterN;
    if (isRegisterName(s)) return Token::kRegister;
    if (looksLikeRegister(s)) return Token::kBadRegister;
    if (s == "PC" || s == "SP" || s == "RI" || s == "RE") return Token::kSpecial;
    if (s == "I" || s == "E") return Token::kEnable;
    if (allDigits(s)) return Token::kNumber;
    if (s[0] == '$') return Token::kVariable;
    if (s[0] == '#') return Token::kLabel;
    if ((s[0] == '-' || s[0] == '+') && allDigits(s.substr(1))) return Token::kSigned;
    if (s[0] >= '0' && s[0] <= '9') return Token::kBadNumber;
    if (s[0] == '\'') return Token::kCharacter;
    if (s.size() >= 3 && s.front() == '(' && s.back() == ')') {
        const std::string_view inner = s.substr(1, s.size() - 2);
        if (isRegisterName(inner)) return Token::kIndirect;
        if (looksLikeRegister(inner)) return Token::kBadRegister;
        // The register number is not checked here: "(R7+)" is a kIncrement, although "(R7)" is a
        // kBadRegister.
        if (inner.back() == '+' && looksLikeRegister(inner.substr(0, inner.size() - 1))) return Token::kIncrement;
        if (allDigits(inner)) return Token::kMemNumber;
        if (inner[0] == '$') return Token::kMemVariable;
        if (inner[0] == '#') return Token::kMemLabel;
    }
    return Token::kWord;
}

// Counts bad registers and the special and enable names as well, so a true result does not mean
// that the operand is a valid register.
bool isRegisterLike(Token t) {
    return t == Token::kRegister || t == Token::kBadRegister || t == Token::kIndirect || t == Token::kIncrement ||
           t == Token::kSpecial || t == Token::kEnable;
}

// Labels and operands in parentheses are not included; a caller that accepts them has to test for
// them itself.
bool isValueLike(Token t) {
    return t == Token::kNumber || t == Token::kVariable || t == Token::kSigned || t == Token::kBadNumber ||
           t == Token::kCharacter;
}

// The character at index 0 of `norm` is skipped and the mnemonic begins at index 1. An empty
// `norm` gives an empty mnemonic, since the start is held to its size.
std::string_view mnemonicOf(std::string_view norm) {
    // A comma right after the mnemonic ("MOV ,R0" loses its space) ends it too.
    const std::size_t space = norm.find_first_of(" ,", 1);
    return norm.substr(std::min<std::size_t>(1, norm.size()),
                       space == std::string_view::npos ? std::string_view::npos : space - 1);
}

// Positions are offsets into `norm`. For " MOV R0,5" the mnemonic is at 1, R0 at 5 and 5 at 8.
// Without a space or comma after the mnemonic there are no operands; with one, there is at least
// one operand, possibly empty.
Shape parseShape(std::string_view norm) {
    Shape shape;
    shape.end = norm.size();
    shape.mnemonicPos = 1;
    shape.mnemonic = mnemonicOf(norm);
    // A comma right after the mnemonic begins the operands with an empty one.
    const std::size_t space = norm.find_first_of(" ,", 1);
    if (space == std::string_view::npos) return shape;
    // A comma is kept as the start, so that the loop finds it at once and records an empty operand
    // before it: " MOV,R0" gives an empty operand at 4 and R0 at 5.
    std::size_t start = norm[space] == ',' ? space : space + 1;
    // One operand more than there are commas after the mnemonic.
    shape.operands.reserve(1 + static_cast<std::size_t>(std::count(norm.begin() + static_cast<std::ptrdiff_t>(start),
                                                                   norm.end(), ',')));
    while (true) {
        const std::size_t comma = norm.find(',', start);
        const std::size_t stop = comma == std::string_view::npos ? norm.size() : comma;
        Operand op;
        op.pos = start;
        op.text = trim(norm.substr(start, stop - start), op.pos);
        op.token = classify(op.text);
        shape.operands.push_back(op);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return shape;
}

// Reads a blank inside an operand as a lost comma: "R0 5" at position 5 becomes R0 at 5 and 5 at
// 8. Only the first blank splits, so a second one leaves the rest kSpaced. Without a blank the
// copy is returned unchanged. `index` must be below the number of operands.
Shape splitAtSpace(const Shape& shape, std::size_t index) {
    Shape split = shape;
    const Operand& op = shape.operands[index];
    const std::size_t space = op.text.find(' ');
    if (space == std::string::npos) return split;
    Operand first;
    first.text = op.text.substr(0, space);
    first.pos = op.pos;
    first.token = classify(first.text);
    Operand second;
    second.text = op.text.substr(space + 1);
    second.pos = op.pos + space + 1;
    second.token = classify(second.text);
    split.operands[index] = first;
    split.operands.insert(split.operands.begin() + static_cast<std::ptrdiff_t>(index) + 1, second);
    return split;
}

// Built on the first call and kept for the whole run. The pointers handed out by the lookups, and
// the place of a template worked out from its address, depend on this being the same vector each
// time.
const std::vector<TemplateShape>& templateShapes() {
    static const std::vector<TemplateShape> shapes = makeShapes();
    return shapes;
}

namespace {

// The templates of each mnemonic, in table order.
const std::map<std::string, std::vector<const TemplateShape*>, std::less<>>& byMnemonic() {
    static const auto table = [] {
        std::map<std::string, std::vector<const TemplateShape*>, std::less<>> m;
        for (const TemplateShape& t : templateShapes()) m[t.mnemonic].push_back(&t);
        return m;
    }();
    return table;
}

// Key equality for the hashed index. Texts it calls equal must also have equal std::hash values,
// or a lookup may miss them.
struct SameText {
    bool operator()(std::string_view a, std::string_view b) const { return sameText(a, b); }
};

// The same lists by mnemonic, hashed: every instruction line looks its
// mnemonic up, some several times.
const std::unordered_map<std::string_view, const std::vector<const TemplateShape*>*, std::hash<std::string_view>,
                         SameText>&
mnemonicIndex() {
    static const auto index = [] {
        std::unordered_map<std::string_view, const std::vector<const TemplateShape*>*, std::hash<std::string_view>,
                           SameText>
            m;
        // The keys view the map's own strings and the values point at its lists. Both stay valid
        // because the map is static and const.
        for (const auto& [mnemonic, forms] : byMnemonic()) m.emplace(mnemonic, &forms);
        return m;
    }();
    return index;
}

}  // namespace

bool isMnemonic(std::string_view word) { return mnemonicIndex().count(word) > 0; }

// An unknown mnemonic gives a reference to a shared empty list, so the result can be looped over
// without a test.
const std::vector<const TemplateShape*>& templatesOf(std::string_view mnemonic) {
    static const std::vector<const TemplateShape*> none;
    const auto found = mnemonicIndex().find(mnemonic);
    return found == mnemonicIndex().end() ? none : *found->second;
}

// `last` tells whether a label may stand for N here. Patterns other than N and (N) must match by
// text. Only the kind of a number is looked at, not its range.
bool fits(const Operand& w, const std::string& pattern, bool last) {
    // Called for every template of every rejected line: the lengths first.
    if (pattern.size() == 1 && pattern[0] == 'N')
        return w.token == Token::kNumber || w.token == Token::kVariable || (w.token == Token::kLabel && last);
    if (pattern.size() == 3 && pattern[0] == '(' && pattern[1] == 'N' && pattern[2] == ')')
        return w.token == Token::kMemNumber || w.token == Token::kMemVariable;
    return sameText(w.text, pattern);
}

// Edit distance over whole operands: d[i][j] is the least cost of turning the first i written
// operands into the first j of the template. Written "5,R0" against "R0,N" costs 4 by replacing
// both and 3 by dropping one and adding one, but 1 as a swap, so it scores 1.
double operandDistance(const std::vector<Operand>& all, const TemplateShape& t) {
    const std::vector<std::string>& b = t.operands;
    // Templates have at most two operands: beyond a few more, every written
    // operand is one too many alike.
    constexpr std::size_t kCounted = 6;
    const std::size_t n = std::min(all.size(), kCounted), m = std::min(b.size(), kCounted);
    const Operand* a = all.data();
    double d[kCounted + 1][kCounted + 1];
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = kMissing * static_cast<double>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = kMissing * static_cast<double>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            double best = std::min(d[i - 1][j], d[i][j - 1]) + kMissing;
            // A label is taken only as the last operand of the line and of
            // the template.
            best = std::min(best, d[i - 1][j - 1] + substitution(a[i - 1], t, j - 1, j == m && i == n));
            if (i >= 2 && j >= 2) {
                // Source and destination written the wrong way round.
                const double swapped = 1 + substitution(a[i - 1], t, j - 2, false) +
                                       substitution(a[i - 2], t, j - 1, j == m && i == n);
                best = std::min(best, d[i - 2][j - 2] + swapped);
            }
            d[i][j] = best;
        }
    }
    // Operands beyond the counted six are charged here: with eight written, the last two add 3.
    return d[n][m] + kMissing * static_cast<double>(all.size() - n);
}

// The score is twice the spelling cost plus the operand distance. A known mnemonic is compared
// with its own forms alone. Otherwise an alias has spelling cost 0.5, so a form of it with fitting
// operands scores 1, ahead of a mnemonic one letter off, which scores 2. The result is empty when
// no mnemonic is near enough.
std::vector<const TemplateShape*> nearestTemplates(const Shape& shape) {
    const bool known = isMnemonic(shape.mnemonic);
    const char* alias = known ? nullptr : aliasOf(shape.mnemonic);
    const int allowed = shape.mnemonic.size() <= 3 ? 1 : 2;
    // Each template's score by its place in the table, the order in which
    // the suggestions are listed; none for a mnemonic spelt too far off.
    const std::vector<TemplateShape>& all = templateShapes();
    // Real scores are sums of costs that are zero or more, so a negative value can mark a template
    // that was not scored.
    constexpr double kNone = -1;
    std::array<double, kInstructionCount + 1> score;
    score.fill(kNone);
    auto scoreForms = [&](const std::vector<const TemplateShape*>& forms, double spelling) {
        for (const TemplateShape* t : forms) {
            // The subtraction is valid because the forms point into the very vector that `all`
            // refers to.
            const std::size_t at = static_cast<std::size_t>(t - all.data());
            if (at < score.size()) score[at] = 2 * spelling + operandDistance(shape.operands, *t);
        }
    };
    if (known) {
        scoreForms(templatesOf(shape.mnemonic), 0);
    } else {
        for (const auto& [mnemonic, forms] : byMnemonic()) {
            double spelling = 0.5;
            if (alias == nullptr || mnemonic != alias) {
                if (!lengthsWithin(shape.mnemonic, mnemonic, allowed)) continue;
                const int d = editDistance(shape.mnemonic, mnemonic);
                // The second test drops a match in which as many edits as there are letters were
                // needed; a one-letter mnemonic would otherwise be near to any other.
                if (d > allowed || d >= static_cast<int>(shape.mnemonic.size())) continue;
                spelling = d;
            }
            scoreForms(forms, spelling);
        }
    }
    std::vector<const TemplateShape*> best;
    double low = kNone;
    for (const double s : score)
        if (s != kNone && (low == kNone || s < low)) low = s;
    if (low == kNone) return best;
    // The costs are multiples of 0.5, so the margin of 0.25 admits only templates that tie with
    // the lowest score. Of those, the first three in table order are kept.
    for (std::size_t i = 0; i < score.size() && best.size() < 3; ++i)
        if (score[i] != kNone && score[i] <= low + 0.25) best.push_back(&all[i]);
    return best;
}

// An alias counts as distance 0 and so displaces the names that are merely spelt alike: CLR leads
// to CLEAR alone, even if another mnemonic is one letter off. At most three names at the lowest
// distance are returned, and none if nothing is near.
std::vector<std::string> nearestMnemonics(std::string_view mnemonic) {
    const char* alias = aliasOf(mnemonic);
    const int allowed = mnemonic.size() <= 3 ? 1 : 2;
    // In the order of the table, as the suggestions are listed.
    std::vector<std::pair<const TemplateShape*, int>> found;
    for (const auto& [name, forms] : byMnemonic()) {
        const bool same = alias != nullptr && name == alias;
        if (!same && !lengthsWithin(mnemonic, name, allowed)) continue;
        const int d = same ? 0 : editDistance(mnemonic, name);
        if (d > allowed || (d >= static_cast<int>(mnemonic.size()) && d > 0)) continue;
        found.emplace_back(forms.front(), d);
    }
    // Pairs compare by pointer first, and the pointers lead into one vector, so this restores
    // table order after the map's alphabetical one. The distance plays no part, as two names never
    // share a first template.
    std::sort(found.begin(), found.end());
    int low = allowed + 1;
    for (const auto& f : found) low = std::min(low, f.second);
    std::vector<std::string> names;
    for (const auto& f : found)
        if (f.second == low && names.size() < 3) names.push_back(f.first->mnemonic);
    std::vector<std::string> forms;
    for (const std::string& name : names) {
        const std::vector<const TemplateShape*>& ts = templatesOf(name);
        // A mnemonic with a single form is shown as its full template, operands included; with
        // several forms only the name is given.
        forms.push_back(ts.size() == 1 ? std::string(ts[0]->text) : name);
    }
    return forms;
}

// `word` goes before the last item in place of a comma: with "or", three items read `a`, `b` or
// `c`, and two read `a` or `b`. One item stands alone, and an empty list gives an empty text.
std::string listOf(const std::vector<std::string>& items, const char* word) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? std::string(" ") + word + " " : std::string(", ");
        text += "`" + items[i] + "`";
    }
    return text;
}

}  // namespace zorvi::assembler::diag

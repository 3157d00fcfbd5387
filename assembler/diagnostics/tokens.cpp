// The tokens of the source for editors, taken from the lines the passes
// read: each normalised character knows the byte of the source it came from.
#include "tokens.h"

#include "instruction_shape.h"

namespace zorvi::assembler::diag {

namespace {

// Handles one piece and appends to a vector shared by all of them. It keeps references only, so
// the piece and the vector must outlive it.
class Tokeniser {
public:
    Tokeniser(const Piece& piece, std::vector<SourceToken>& out) : p_(piece), out_(out) {}

    void run() {
        const std::string_view raw = p_.raw;
        if (p_.comment) {
            comment(0);
            return;
        }
        const std::string& norm = p_.norm;
        if (!norm.empty()) {
            // The first character decides the kind of line, as in preprocess. Text that starts in
            // the first column without "$" or "#" becomes one invalid token.
            if (norm[0] == '$' || norm[0] == '#') definition();
            else if (norm[0] == ' ') instruction();
            else add(TokenKind::kInvalid, 0, norm.size());
        }
        // Normalising cut the text at the slash, so the comment has to be found in raw. It comes
        // last, which keeps the tokens of a piece in source order. For " / text" norm is empty and
        // the comment is the only token.
        const std::size_t slash = raw.find('/');
        if (slash != std::string_view::npos) comment(slash);
    }

private:
    // Norm characters [from, to) as one token; the bytes between their first
    // and last character are the token's.
    void add(TokenKind kind, std::size_t from, std::size_t to, std::string_view symbol = {}, bool definition = false) {
        while (from < to && p_.norm[from] == ' ') ++from;
        while (to > from && p_.norm[to - 1] == ' ') --to;
        // A range that is empty or only spaces gives no token, so callers need not check for a
        // missing mnemonic.
        if (from >= to) return;
        SourceToken t;
        t.kind = kind;
        t.line = p_.line;
        t.offset = p_.offset + p_.normToRaw[from];
        // Measured in source bytes, so spaces dropped by normalising are counted: "A  B" is three
        // characters in norm but gives a length of 4.
        t.length = static_cast<std::size_t>(p_.normToRaw[to - 1]) + 1 - p_.normToRaw[from];
        t.symbol = symbol;
        t.definition = definition;
        out_.push_back(std::move(t));
    }

    void comment(std::size_t at) {
        std::size_t end = p_.raw.size();
        // Comments are taken from raw, where the carriage return of a CRLF line is still present;
        // it is kept out of the token.
        if (end > at && p_.raw[end - 1] == '\r') --end;
        SourceToken t;
        t.kind = TokenKind::kComment;
        t.line = p_.line;
        t.offset = p_.offset + at;
        t.length = end - at;
        if (t.length > 0) out_.push_back(std::move(t));
    }

    // "$LIMIT 5" gives the variable over [0, 6) and the number over [7, 8). A value that is not a
    // plain or signed number is marked invalid, and so is anything behind a label.
    void definition() {
        const std::string& norm = p_.norm;
        std::size_t name = norm.find(' ');
        if (name == std::string::npos) name = norm.size();
        const bool variable = norm[0] == '$';
        add(variable ? TokenKind::kVariable : TokenKind::kLabel, 0, name, std::string_view(norm).substr(0, name), true);
        if (name >= norm.size()) return;
        // A variable's value; behind a label the passes read nothing.
        const Token value = classify(std::string_view(norm).substr(name + 1));
        add(variable && (value == Token::kNumber || value == Token::kSigned) ? TokenKind::kNumber : TokenKind::kInvalid,
            name + 1, norm.size());
    }

    void instruction() {
        const Shape s = parseShape(p_.norm);
        const std::size_t mnemonicEnd = s.mnemonicPos + s.mnemonic.size();
        // END is tested before the mnemonic table so that it becomes a directive whatever
        // isMnemonic says of it.
        if (s.mnemonic == "END")
            add(TokenKind::kDirective, s.mnemonicPos, mnemonicEnd);
        else
            add(isMnemonic(s.mnemonic) ? TokenKind::kMnemonic : TokenKind::kInvalid, s.mnemonicPos, mnemonicEnd);
        for (const Operand& op : s.operands) operand(op);
    }

    // Operand positions index norm, as add expects. The punctuation of a memory operand is left
    // out of its token, so an editor marks only the name or number inside.
    void operand(const Operand& op) {
        const std::size_t from = op.pos;
        const std::size_t to = op.pos + op.text.size();
        switch (op.token) {
            case Token::kEmpty:
                return;
            case Token::kRegister:
            case Token::kSpecial:
            case Token::kEnable:
                return add(TokenKind::kRegister, from, to);
            case Token::kIndirect:
                return add(TokenKind::kRegister, from + 1, to - 1);
            case Token::kIncrement:
                // For "(R1+)" this drops the opening parenthesis and the final "+)", leaving "R1".
                return add(TokenKind::kRegister, from + 1, to - 2);
            case Token::kNumber:
                return add(TokenKind::kNumber, from, to);
            case Token::kMemNumber:
                return add(TokenKind::kNumber, from + 1, to - 1);
            case Token::kVariable:
                return add(TokenKind::kVariable, from, to, op.text);
            case Token::kMemVariable:
                // The symbol loses its parentheses as well: "($PORT)" gives "$PORT", the same text
                // its definition carries, so uses and definition can be matched.
                return add(TokenKind::kVariable, from + 1, to - 1, op.text.substr(1, op.text.size() - 2));
            case Token::kLabel:
                return add(TokenKind::kLabel, from, to, op.text);
            case Token::kMemLabel:
                return add(TokenKind::kLabel, from + 1, to - 1, op.text.substr(1, op.text.size() - 2));
            // Signed numbers end up here too: "-5" is accepted as a variable's value but is
            // invalid as an operand.
            default:
                return add(TokenKind::kInvalid, from, to);
        }
    }

    const Piece& p_;
    std::vector<SourceToken>& out_;
};

}  // namespace

std::vector<SourceToken> tokensOf(const std::vector<Piece>& pieces) {
    std::vector<SourceToken> tokens;
    // About two tokens a piece: a mnemonic and its operand, or a comment.
    tokens.reserve(2 * pieces.size());
    // Pieces are visited in source order, so the tokens come out ordered by line and offset.
    for (const Piece& piece : pieces) Tokeniser(piece, tokens).run();
    return tokens;
}

}  // namespace zorvi::assembler::diag

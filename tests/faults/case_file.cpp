/*
 * Reads fault cases from text files into FaultCase records. loadCases takes the .cases files of a
 * directory in name order and hands each text to parseCases, which groups its lines into
 * directives, cuts each directive into tokens and lets apply store the result in the case begun
 * last. Values are read by piece and pieces, which call each other for groups and repeats. A case
 * is checked as a whole only once the next one starts or the text ends, because its directives may
 * come in any order. Bad input ends the reading with a CaseFileError, to which parseCases adds the
 * file and line.
 */
#include "case_file.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace faults {

namespace {

// No value in the table comes near this; a slip in a repeat count would.
constexpr std::size_t kMaxValueSize = 64u << 20;

// A string's text is already unescaped, so the string "(" and the mark ( hold the same text. Code
// that looks for a mark must compare the type as well.
struct Token {
    enum class Type { String, Number, Word, Punct, End };
    Type type = Type::End;
    std::string text;  // a string's bytes, a number's digits, a word, a mark
};

// Returns -1 for a character that is no hex digit, which callers must check before they calculate
// with it.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; }

// Cuts a directive's text into tokens and ends the list with an End token, so the result is never
// empty. Only space, tab and newline separate tokens; a carriage return outside a string is
// rejected like other unexpected characters.
std::vector<Token> tokenize(const std::string& text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            ++i;
        } else if (c == '"') {
            std::string bytes;
            ++i;
            while (true) {
                // Continuation lines arrive joined by newlines, so a newline here means that the
                // closing quote is missing. A newline inside a value is written \n.
                if (i >= text.size() || text[i] == '\n') throw CaseFileError("a string is not closed on its line");
                const char s = text[i++];
                if (s == '"') break;
                if (s != '\\') {
                    bytes += s;
                    continue;
                }
                if (i >= text.size()) throw CaseFileError("a string ends in a backslash");
                const char e = text[i++];
                if (e == 'n') bytes += '\n';
                else if (e == 't') bytes += '\t';
                else if (e == '\\') bytes += '\\';
                else if (e == '"') bytes += '"';
                else if (e == 'x') {
                    // The index is tested before each read, so a text that ends early gives -1 and
                    // not a read past its end. Exactly two digits are taken: \x41 is 4 * 16 + 1 =
                    // 65, and in \x414 the last 4 is an ordinary character.
                    const int high = i < text.size() ? hexDigit(text[i]) : -1;
                    const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
                    if (high < 0 || low < 0) throw CaseFileError("\\x takes two hex digits");
                    bytes += static_cast<char>(high * 16 + low);
                    i += 2;
                } else {
                    throw CaseFileError(std::string("unknown escape \\") + e);
                }
            }
            tokens.push_back({Token::Type::String, bytes});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t end = i;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            // Kept as digits, because the base is known only to the reader of the number: a file
            // mode is octal, the rest are decimal. There is no sign, so -5 is rejected at the
            // minus.
            tokens.push_back({Token::Type::Number, text.substr(i, end - i)});
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t end = i;
            while (end < text.size() && wordChar(text[end])) ++end;
            tokens.push_back({Token::Type::Word, text.substr(i, end - i)});
            i = end;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '>') {
            tokens.push_back({Token::Type::Punct, "->"});
            i += 2;
        } else if (c == '=' || c == ',' || c == '*' || c == '(' || c == ')') {
            tokens.push_back({Token::Type::Punct, std::string(1, c)});
            ++i;
        } else {
            throw CaseFileError(std::string("unexpected character '") + c + "'");
        }
    }
    // Cursor counts on this last token to stop at.
    tokens.push_back({Token::Type::End, ""});
    return tokens;
}

// Walks over the tokens of one directive. pos_ stays on a valid token, and once it reaches End it
// stays there. The list must not be empty, since the limits are computed as size() - 1.
class Cursor {
public:
    explicit Cursor(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // Looking beyond the last token gives End, so a look ahead needs no length check.
    const Token& peek(std::size_t ahead = 0) const {
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    // Returns a copy of the current token and steps on, except at End, which can be read again and
    // again.
    Token next() {
        Token t = peek();
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    bool isPunct(const char* mark, std::size_t ahead = 0) const {
        return peek(ahead).type == Token::Type::Punct && peek(ahead).text == mark;
    }
    bool atEnd() const { return peek().type == Token::Type::End; }

    void expectPunct(const char* mark) {
        if (!isPunct(mark)) throw CaseFileError(std::string("expected '") + mark + "'");
        next();
    }
    std::string word() {
        if (peek().type != Token::Type::Word) throw CaseFileError("expected a word");
        return next().text;
    }
    unsigned long number(int base = 10) {
        if (peek().type != Token::Type::Number) throw CaseFileError("expected a number");
        const std::string digits = next().text;
        // Twelve digits fit easily in a 64-bit unsigned long, so the limit is reported here with a
        // clear message before the conversion can overflow.
        if (digits.size() > 12) throw CaseFileError("number too large: " + digits);
        std::size_t used = 0;
        const unsigned long n = std::stoul(digits, &used, base);
        // stoul stops at the first digit outside the base. For 648 in base 8 it reads 64 and sets
        // used to 2 of 3 digits.
        if (used != digits.size()) throw CaseFileError("not an octal number: " + digits);
        return n;
    }
    void expectEnd() {
        if (!atEnd()) throw CaseFileError("unexpected '" + peek().text + "' after the directive");
    }

private:
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

// A number begins a value only with a * behind it. That keeps the plain number after a value apart
// from it: in mode "f" 644 the path ends before 644.
bool startsPiece(const Cursor& c) {
    const Token& t = c.peek();
    return t.type == Token::Type::String || c.isPunct("(") || (t.type == Token::Type::Word && t.text == "bytes") ||
           (t.type == Token::Type::Number && c.isPunct("*", 1));
}

// Declared ahead because piece reads a group in parentheses through pieces, which in turn calls
// piece.
std::string pieces(Cursor& c);

// Reads exactly one part of a value and leaves the cursor just behind it.
std::string piece(Cursor& c) {
    const Token& t = c.peek();
    if (t.type == Token::Type::String) return c.next().text;
    if (t.type == Token::Type::Word && t.text == "bytes") {
        c.next();
        c.expectPunct("(");
        std::string bytes;
        // Bytes are separated by blanks, not commas: bytes(65 0 66) gives three bytes, and bytes()
        // an empty string. If the closing mark is missing, number() throws at End, so the loop
        // cannot run on.
        while (!c.isPunct(")")) {
            const unsigned long b = c.number();
            if (b > 255) throw CaseFileError("a byte is 0 to 255, not " + std::to_string(b));
            bytes += static_cast<char>(b);
        }
        c.next();
        return bytes;
    }
    if (c.isPunct("(")) {
        c.next();
        std::string group = pieces(c);
        c.expectPunct(")");
        return group;
    }
    // A repeat takes only the next piece: 2 * "a" "b" is aab, while 2 * ("a" "b") is abab. Repeats
    // nest, so 2 * 3 * "a" gives six letters.
    if (t.type == Token::Type::Number && c.isPunct("*", 1)) {
        const unsigned long count = c.number();
        c.next();
        if (!startsPiece(c)) throw CaseFileError("nothing to repeat after '*'");
        const std::string unit = piece(c);
        // Dividing the limit avoids a product that could overflow. With a unit of 2 bytes the
        // largest count is 67108864 / 2 = 33554432. An empty unit is excepted, as it would divide
        // by zero.
        if (!unit.empty() && count > kMaxValueSize / unit.size()) throw CaseFileError("repeated value too large");
        std::string repeated;
        repeated.reserve(unit.size() * count);
        for (unsigned long k = 0; k < count; ++k) repeated += unit;
        return repeated;
    }
    throw CaseFileError("expected a value (\"text\", bytes(...), N * ..., or (...))");
}

// Joins neighbouring pieces into one value, so "p" ".bin" is p.bin. At least one piece is needed;
// an empty value has to be written as "".
std::string pieces(Cursor& c) {
    if (!startsPiece(c)) throw CaseFileError("expected a value (\"text\", bytes(...), N * ..., or (...))");
    std::string value;
    while (startsPiece(c)) {
        value += piece(c);
        // Each piece may be within the limit and their sum still above it, so the total is checked
        // as it grows.
        if (value.size() > kMaxValueSize) throw CaseFileError("value too large");
    }
    return value;
}

// line is where the keyword stands, counted from 1. An error in a continuation line is reported
// there too.
struct Directive {
    std::string keyword;
    std::string rest;
    int line = 0;
};

// Lines grouped into directives: a line that begins with a space goes on
// with the directive above it.
std::vector<Directive> directives(const std::string& text, const std::string& fileName) {
    std::vector<Directive> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so that the numbers match the file.
        ++number;
        const std::size_t first = line.find_first_not_of(" \t");
        // Such a line does not end a directive: an indented line after it still continues the one
        // above. A # counts as a comment only at the start of a line's text.
        if (first == std::string::npos || line[first] == '#') continue;
        if (first > 0) {
            if (out.empty()) throw CaseFileError(fileName + ":" + std::to_string(number) + ": indented line before any directive");
            // The newline keeps the tokens of two lines apart and lets tokenize notice a string
            // left open at the end of a line.
            out.back().rest += "\n" + line;
            continue;
        }
        std::size_t end = 0;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        // "status 1" becomes the keyword "status" and the rest " 1".
        out.push_back({line.substr(0, end), line.substr(end), number});
    }
    return out;
}

// Holds the rules that involve several directives or a missing one, which can be judged only when
// the case is complete. A negative status means that none was given.
void checkCase(const FaultCase& c) {
    if (c.program.empty()) throw CaseFileError("case " + c.name + " has no run");
    if (c.status < 0) throw CaseFileError("case " + c.name + " has no status");
    if (c.stdoutTo != StdoutTo::File && c.closedStdout)
        throw CaseFileError("case " + c.name + " both redirects and closes stdout");
    const bool outChecks = c.out || c.outBegins || c.outEnds || c.outSize || !c.outCounts.empty() ||
                           !c.outLacks.empty() || !c.outFields.empty();
    if (outChecks && !c.capturesStdout())
        throw CaseFileError("case " + c.name + " expects a standard output that it does not capture");
    // The size, counts and other checks may stand beside a whole stdout; only its beginning and
    // end may not.
    if (c.out && (c.outBegins || c.outEnds))
        throw CaseFileError("case " + c.name + " gives the whole stdout and a part of it");
    if (c.closedStderr && !c.err.empty())
        throw CaseFileError("case " + c.name + " expects a standard error that it closes");
}

// Carries out one directive on the case c, with cur behind the keyword. It reads only what the
// directive needs; the caller rejects tokens left over.
void apply(FaultCase& c, const std::string& keyword, Cursor& cur) {
    static const std::set<std::string> programs = {"zorvi", "zorviEnsamblador", "tralvo"};
    if (keyword == "run") {
        if (!c.program.empty()) throw CaseFileError("a second run");
        c.program = cur.word();
        if (programs.count(c.program) == 0) throw CaseFileError("unknown program " + c.program);
        // Commas separate arguments, and pieces without a comma form a single one: run tralvo "p"
        // ".bin", "-pt" has two arguments. A run without arguments is allowed.
        if (!cur.atEnd()) {
            c.args.push_back(pieces(cur));
            while (cur.isPunct(",")) {
                cur.next();
                c.args.push_back(pieces(cur));
            }
        }
    } else if (keyword == "as") {
        if (cur.word() != "nobody") throw CaseFileError("only \"as nobody\" is known");
        c.asNobody = true;
    } else if (keyword == "stdout-to") {
        const std::string to = cur.word();
        if (to == "dev-full") c.stdoutTo = StdoutTo::DevFull;
        else if (to == "closed-pipe") c.stdoutTo = StdoutTo::ClosedPipe;
        else throw CaseFileError("stdout-to takes dev-full or closed-pipe, not " + to);
    } else if (keyword == "closed") {
        const std::string stream = cur.word();
        if (stream == "stdin") c.closedStdin = true;
        else if (stream == "stdout") c.closedStdout = true;
        else if (stream == "stderr") c.closedStderr = true;
        else throw CaseFileError("closed takes stdin, stdout or stderr, not " + stream);
    } else if (keyword == "file-size-limit") {
        c.fileSizeLimit = cur.number();
    } else if (keyword == "file") {
        // Setup steps of all four kinds go into one list in the order written, so a mode can
        // follow the file it applies to.
        SetupStep s;
        s.kind = SetupStep::Kind::File;
        s.path = pieces(cur);
        cur.expectPunct("=");
        s.content = pieces(cur);
        c.setup.push_back(s);
    } else if (keyword == "dir") {
        SetupStep s;
        s.kind = SetupStep::Kind::Dir;
        s.path = pieces(cur);
        c.setup.push_back(s);
    } else if (keyword == "mode") {
        SetupStep s;
        s.kind = SetupStep::Kind::Mode;
        s.path = pieces(cur);
        // Read as octal, the way file modes are usually written: 644 becomes 420.
        s.mode = static_cast<unsigned>(cur.number(8));
        c.setup.push_back(s);
    } else if (keyword == "link") {
        SetupStep s;
        s.kind = SetupStep::Kind::Link;
        s.path = pieces(cur);
        cur.expectPunct("->");
        // For a link, content holds the text after the arrow instead of file contents.
        s.content = pieces(cur);
        c.setup.push_back(s);
    } else if (keyword == "status") {
        if (c.status >= 0) throw CaseFileError("a second status");
        c.status = static_cast<int>(cur.number());
        if (c.status > 255) throw CaseFileError("a status is 0 to 255");
    } else if (keyword == "stdout" || keyword == "stdout-begins" || keyword == "stdout-ends" ||
               keyword == "stderr") {
        // The three stdout forms fill optionals, so one assignment serves them all. stderr is a
        // plain string with no state for "not given", hence the null slot and its own branch.
        std::optional<std::string>* slot = keyword == "stdout"          ? &c.out
                                           : keyword == "stdout-begins" ? &c.outBegins
                                           : keyword == "stdout-ends"   ? &c.outEnds
                                                                        : nullptr;
        const std::string value = pieces(cur);
        if (slot == nullptr) {
            c.err = value;
        } else {
            // An optional holding an empty string counts as given, so stdout "" also rules out a
            // second stdout.
            if (*slot) throw CaseFileError("a second " + keyword);
            *slot = value;
        }
    } else if (keyword == "stdout-size") {
        c.outSize = cur.number();
    } else if (keyword == "stdout-count") {
        // Read in a statement of its own: the order in which function arguments are evaluated is
        // not fixed, and the number must leave the cursor before the text.
        const std::size_t n = cur.number();
        c.outCounts.emplace_back(n, pieces(cur));
    } else if (keyword == "stdout-lacks") {
        c.outLacks.push_back(pieces(cur));
    } else if (keyword == "stdout-after") {
        // One marker and width with one or more values: stdout-after "PC" 3 = "1", "2" makes a
        // single entry with two values.
        FieldsAfter f;
        f.marker = pieces(cur);
        f.width = cur.number();
        cur.expectPunct("=");
        f.values.push_back(pieces(cur));
        while (cur.isPunct(",")) {
            cur.next();
            f.values.push_back(pieces(cur));
        }
        c.outFields.push_back(f);
    } else if (keyword == "after") {
        const std::string path = pieces(cur);
        cur.expectPunct("=");
        const std::string content = pieces(cur);
        // emplace leaves an existing entry alone and reports false. Paths are compared as text, so
        // "a" and "./a" count as two files.
        if (!c.after.emplace(path, content).second) throw CaseFileError("a second after for one file");
    } else {
        throw CaseFileError("unknown directive " + keyword);
    }
}

}  // namespace

// Reads a single value outside a case file, by the same rules. Its errors carry no file or line.
std::string parseValue(const std::string& text) {
    Cursor cur(tokenize(text));
    std::string value = pieces(cur);
    cur.expectEnd();
    return value;
}

std::vector<FaultCase> parseCases(const std::string& text, const std::string& fileName) {
    std::vector<FaultCase> cases;
    // A case is whole when the next one starts or the file ends.
    auto finish = [&cases] {
        // Nothing has been started when the first case line arrives.
        if (cases.empty()) return;
        try {
            checkCase(cases.back());
        } catch (const CaseFileError& e) {
            throw CaseFileError(cases.back().where + ": " + e.what());
        }
    };
    for (const Directive& d : directives(text, fileName)) {
        const std::string where = fileName + ":" + std::to_string(d.line);
        // Called outside the try block below, so a fault in the finished case is reported at that
        // case's own line and not also at the line of the new one.
        if (d.keyword == "case") finish();
        try {
            Cursor cur(tokenize(d.rest));
            if (d.keyword == "case") {
                FaultCase c;
                c.name = cur.word();
                c.where = where;
                cases.push_back(c);
            } else {
                if (cases.empty()) throw CaseFileError(d.keyword + " before any case");
                apply(cases.back(), d.keyword, cur);
            }
            // Applies to the case line too, so a case name is a single word.
            cur.expectEnd();
        } catch (const CaseFileError& e) {
            throw CaseFileError(where + ": " + e.what());
        }
    }
    // No further case line follows the last case, so it is checked here.
    finish();
    return cases;
}

std::vector<FaultCase> loadCases(const std::string& dir) {
    std::vector<std::string> files;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // The name must be longer than the six characters of the ending, so a file called just
            // ".cases" is passed over.
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".cases") == 0) files.push_back(name);
        }
        ::closedir(d);
    }
    // A directory that cannot be opened ends up here as well, so a wrong path cannot pass as an
    // empty set of cases.
    if (files.empty()) throw CaseFileError("no .cases files in " + dir);
    // readdir gives names in no fixed order; sorting keeps the order of the cases the same on each
    // run.
    std::sort(files.begin(), files.end());

    std::vector<FaultCase> all;
    std::map<std::string, std::string> seen;
    for (const std::string& name : files) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (FaultCase& c : parseCases(text.str(), name)) {
            // Names must be unique across all the files, not just within one. The name is copied
            // into the map before the case is moved away, and a clash reports both places.
            const auto [it, fresh] = seen.emplace(c.name, c.where);
            if (!fresh) throw CaseFileError(c.where + ": case " + c.name + " is already at " + it->second);
            all.push_back(std::move(c));
        }
    }
    return all;
}

}  // namespace faults

/*
 * Builds the source model in four steps that must run in this order, because each fills a vector
 * the next one indexes: the source is split into editor lines, these into pieces of at most 99
 * bytes, the pieces are normalised and rewritten, and the resulting intermediate lines are turned
 * into pass reads. Variables are collected during the same walk that rewrites instructions, so an
 * instruction can only be rewritten with a variable defined above it. Each piece keeps a map from
 * normalised character to raw byte, which the column functions follow back to the editor's line.
 * The model holds views into the source, so the source must outlive it.
 */
#include "source_model.h"

#include <cstdio>

#include "number_text.h"

namespace zorvi::assembler::diag {

namespace {

// A number is taken as an operand only when it starts and ends within
// these positions of the normalised line; a "#" marks a label reference
// only within 3 to 49 (before that it can only be a definition).
constexpr std::size_t kLastNumberPosition = 39;
constexpr std::size_t kFirstJumpPosition = 3;
constexpr std::size_t kLastJumpPosition = 49;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Pads to at least three characters, the sign included: 5 gives "$005", -5 gives "$-05" and 1234
// gives "$1234". The longest result, "$-2147483648", takes 13 bytes with its terminator and fits
// the buffer.
std::string valueSuffix(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "$%03d", static_cast<int>(value));
    return text;
}

// Removes the character at `at` from a normalised text and its map.
void eraseAt(std::string& text, std::array<std::uint8_t, kReadSize>& map, std::size_t at) {
    // The map is shifted before the text shrinks, since the loop bound needs the old length. The
    // entry left behind the new end is stale, so the map may be read only below the length of the
    // text.
    for (std::size_t i = at; i + 1 < text.size(); ++i) map[i] = map[i + 1];
    text.erase(at, 1);
}

// Cut at the first "/", capitals, control and non-ASCII bytes to spaces,
// runs of spaces to one, the trailing space away, then the first space
// before and the first space after a comma away.
void normalise(Piece& piece) {
    // Traced on "  mov r0 , 5": capitals and single spaces give " MOV R0 , 5", then the space
    // before the comma goes, then the one after it, leaving " MOV R0,5". Only the first match of
    // each pattern is removed, so spaces around a second comma stay.
    const std::size_t end = piece.raw.find('/');
    const std::size_t cut = end == std::string::npos ? piece.raw.size() : end;
    std::string& text = piece.norm;
    auto& map = piece.normToRaw;
    text.reserve(cut);
    for (std::size_t i = 0; i < cut; ++i) {
        unsigned char c = static_cast<unsigned char>(piece.raw[i]);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        // Tabs and the carriage return of a CRLF line end become spaces here, so the return
        // disappears with the trailing space. The bytes of one UTF-8 character together shrink to
        // a single space.
        if ((c >= 1 && c <= 31) || c >= 128) c = ' ';
        // The first space of a run is the one kept, so the map points at the start of the run. A
        // leading space survives too, which matters because it is what marks an instruction line.
        if (c == ' ' && !text.empty() && text.back() == ' ') continue;
        map[text.size()] = static_cast<std::uint8_t>(i);
        text.push_back(static_cast<char>(c));
    }
    if (!text.empty() && text.back() == ' ') eraseAt(text, map, text.size() - 1);
    const std::size_t before = text.find(" ,");
    if (before != std::string::npos) eraseAt(text, map, before);
    const std::size_t after = text.find(", ");
    if (after != std::string::npos) eraseAt(text, map, after + 1);
}

// A "$" line as the preprocessor collects it: a name of bytes above the
// space over at most 20 positions, of at most 11 characters, in a table
// of 50 entries.
void collectVariable(SourceModel& model, int pieceIndex) {
    const std::string& text = model.pieces[static_cast<std::size_t>(pieceIndex)].norm;
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(kCollectSize) && n < text.size() &&
           static_cast<unsigned char>(text[n]) > ' ')
        ++n;
    // The "$" counts towards the length. A name that is too long, or one that arrives when the
    // table is full, is dropped without a trace in the model, and references to it are then left
    // as written.
    if (n == static_cast<std::size_t>(kCollectSize) || n > static_cast<std::size_t>(kMaxNameLength)) return;
    if (model.preVariables.size() >= static_cast<std::size_t>(kMaxNames)) return;
    // For "$LIMIT 5" the name ends at n = 6 and the value is read from position 7. A name with
    // nothing behind it gets 0. Duplicates are stored as well, but the rewrite finds the earlier
    // entry first.
    const std::int32_t value = n >= text.size() ? 0 : leerDecimal(std::string_view(text).substr(n + 1));
    model.preVariables.push_back({text.substr(0, n), value, pieceIndex});
}

// The operand rewrite of an instruction line: the first variable of the
// table whose name occurs anywhere in the line, else the first number.
void rewriteOperand(SourceModel& model, Piece& piece) {
    std::string& line = piece.inter;
    // Table order decides, not the position in the line or the length of the name: with "$A"
    // defined before "$AB", the operand "$AB" matches "$A" and becomes "NB".
    for (std::size_t i = 0; i < model.preVariables.size(); ++i) {
        const PreVariable& v = model.preVariables[i];
        const std::size_t at = line.find(v.name);
        if (at == std::string::npos) continue;
        // With $LIMIT defined as 5, " MOV $LIMIT,R0" becomes " MOV N,R0$005", with rewritePos 5
        // and rewriteEnd 11. Both are positions in norm, valid because inter still equals norm at
        // this point.
        std::string rewritten = line.substr(0, at) + "N" + line.substr(at + v.name.size());
        const std::string suffix = valueSuffix(v.value);
        // Too long for the line: the reference stays as written.
        if (rewritten.size() + suffix.size() > kReadSize) return;
        line = rewritten + suffix;
        piece.rewrite = Rewrite::kVariable;
        piece.variable = static_cast<int>(i);
        piece.rewritePos = at;
        piece.rewriteEnd = at + v.name.size();
        piece.value = v.value;
        return;
    }
    // Starting at 1 keeps line[k - 1] in range. The character before the digit must be a space,
    // "(" or ",", which skips the digit of R1 and that of -5.
    for (std::size_t k = 1; k <= kLastNumberPosition && k < line.size(); ++k) {
        const char before = line[k - 1];
        if (!isDigit(line[k]) || (before != ' ' && before != '(' && before != ',')) continue;
        std::size_t end = k;
        while (end < line.size() && isDigit(line[end])) ++end;
        // A number running past the limit ends the search, so no later number is tried. An end of
        // exactly 39 still passes, its last digit being at 38.
        if (end > kLastNumberPosition) return;
        const std::int32_t value = leerDecimal(std::string_view(line).substr(k));
        std::string rewritten = line.substr(0, k) + "N" + line.substr(end) + valueSuffix(value);
        if (rewritten.size() > kReadSize) return;
        line = rewritten;
        piece.rewrite = Rewrite::kNumber;
        piece.rewritePos = k;
        piece.rewriteEnd = end;
        piece.value = value;
        return;
    }
}

// The search range only decides whether the line is marked; once one "#" lies inside it, every "#"
// of the line gets its "N". " JMP #LOOP" becomes " JMP N#LOOP". Positions are counted in the line
// after the operand rewrite, and a result over 99 characters leaves the line unmarked.
void markLabel(Piece& piece) {
    std::string& line = piece.inter;
    bool found = false;
    for (std::size_t k = kFirstJumpPosition; k <= kLastJumpPosition && k < line.size(); ++k) {
        if (line[k] == '#') {
            found = true;
            break;
        }
    }
    if (!found) return;
    std::string rebuilt;
    for (char c : line) {
        if (c == '#') rebuilt.push_back('N');
        rebuilt.push_back(c);
    }
    if (rebuilt.size() > kReadSize) return;
    line = rebuilt;
    piece.labelMarked = true;
}

// An empty source has no lines, and a final line feed does not open another one: "A\n" is one
// line, "A\nB" is two.
void splitLines(SourceModel& model) {
    const std::string_view s = model.source;
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t nl = s.find('\n', start);
        EditorLine line;
        line.start = start;
        if (nl == std::string_view::npos) {
            line.length = s.size() - start;
            model.lines.push_back(line);
            break;
        }
        line.length = nl - start;
        line.newline = true;
        model.lines.push_back(line);
        start = nl + 1;
    }
}

// What the preprocessor reads: each line (line feed included) in reads of
// at most 99 bytes, so a longer line becomes several intermediate lines.
void readPieces(SourceModel& model) {
    for (std::size_t l = 0; l < model.lines.size(); ++l) {
        const EditorLine& line = model.lines[l];
        // Counting the line feed matters at the boundary: 99 bytes and a line feed make a total of
        // 100, hence one full piece and a second, empty one.
        const std::size_t total = line.length + (line.newline ? 1 : 0);
        for (std::size_t offset = 0; offset < total; offset += kReadSize) {
            Piece piece;
            piece.line = static_cast<int>(l) + 1;
            piece.offset = offset;
            std::string_view bytes = model.source.substr(line.start + offset, std::min(kReadSize, total - offset));
            const std::size_t nul = bytes.find('\0');
            if (nul != std::string_view::npos) {
                // A NUL hides the rest of this read only; the next read still starts 99 bytes
                // further on.
                bytes = bytes.substr(0, nul);
            } else if (!bytes.empty() && bytes.back() == '\n') {
                bytes.remove_suffix(1);
            }
            piece.raw = bytes;
            model.pieces.push_back(std::move(piece));
        }
    }
}

void preprocess(SourceModel& model) {
    for (std::size_t i = 0; i < model.pieces.size(); ++i) {
        Piece& piece = model.pieces[i];
        // The test is on the raw byte, so a comment keeps its case and spacing and gets an
        // identity map. Later pieces of a long line are judged by their own first character, even
        // behind a comment.
        if (!piece.raw.empty() && piece.raw[0] == '/') {
            piece.comment = true;
            piece.norm = std::string(piece.raw);
            for (std::size_t k = 0; k < piece.raw.size(); ++k) piece.normToRaw[k] = static_cast<std::uint8_t>(k);
            piece.inter = piece.norm;
            continue;
        }
        normalise(piece);
        piece.inter = piece.norm;
        if (!piece.norm.empty() && piece.norm[0] == '$') {
            collectVariable(model, static_cast<int>(i));
        } else if (!piece.norm.empty() && piece.norm[0] == ' ') {
            // The operand goes first because markLabel inserts characters, after which positions
            // in inter would no longer be positions in norm.
            rewriteOperand(model, piece);
            markLabel(piece);
        }
    }
}

void readPasses(SourceModel& model) {
    model.reads.reserve(model.pieces.size());
    for (std::size_t i = 0; i < model.pieces.size(); ++i) {
        const std::string& line = model.pieces[i].inter;
        // 98 characters and the line feed fill one read; 99 characters need a second read for the
        // line feed alone.
        if (line.size() + 1 <= kReadSize) {
            model.reads.push_back({static_cast<int>(i), true, true});
        } else {
            model.reads.push_back({static_cast<int>(i), true, false});
            model.reads.push_back({static_cast<int>(i), false, true});
        }
    }
}

}  // namespace

bool isNameChar(unsigned char c) { return c >= 33 && c <= 127; }
bool isMnemonicChar(unsigned char c) { return c >= 32 && c <= 127 && c != '$' && c != '#'; }

std::string_view SourceModel::lineText(int line) const {
    const EditorLine& l = lines[static_cast<std::size_t>(line - 1)];
    std::string_view text = source.substr(l.start, l.length);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// The view points into the piece's inter, so it holds only while the pieces are unchanged. A read
// of the line feed alone gives an empty text.
std::string_view SourceModel::readText(std::size_t r, bool& lineFeed) const {
    const PassRead& read = reads[r];
    lineFeed = read.lineFeed;
    if (!read.body) return {};
    return pieces[static_cast<std::size_t>(read.piece)].inter;
}

// Counts characters, not bytes: behind a two-byte letter at the start of a line, offset 2 is
// column 2. Each byte past the end of the line adds one column.
int SourceModel::column(int line, std::size_t offset) const {
    const EditorLine& l = lines[static_cast<std::size_t>(line - 1)];
    const std::string_view text = source.substr(l.start, l.length);
    int column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        // UTF-8 continuation bytes belong to the character before them.
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) ++column;
    }
    if (offset > text.size()) column += static_cast<int>(offset - text.size());
    return column;
}

// Positions past the end are allowed, so a message can point just behind the last character; an
// empty norm gives byte 0.
std::size_t SourceModel::normByte(const Piece& piece, std::size_t pos) const {
    if (pos < piece.norm.size()) return piece.normToRaw[pos];
    if (!piece.norm.empty()) return static_cast<std::size_t>(piece.normToRaw[piece.norm.size() - 1]) + 1;
    return 0;
}

int SourceModel::normColumn(const Piece& piece, std::size_t pos) const {
    return column(piece.line, piece.offset + normByte(piece, pos));
}

std::string SourceModel::intermediateText() const {
    std::string text;
    for (const Piece& piece : pieces) {
        text += piece.inter;
        text += '\n';
    }
    return text;
}

SourceModel buildModel(std::string_view source) {
    SourceModel model;
    model.source = source;
    splitLines(model);
    readPieces(model);
    preprocess(model);
    readPasses(model);
    return model;
}

}  // namespace zorvi::assembler::diag

// One open document: its text, its lines, the editor's columns, and the
// assembler's reading of the current version.
#include <algorithm>
#include <cstring>
#include <limits>

#include "zorvi/exit_status.h"
#include "zorvi/language.h"

namespace zorvi::language {

// Keeps a document's text together with what is derived from it: a table of line starts and an
// assembler result made on demand. setText() and edit() both end in indexLines(), which rebuilds
// the table and drops the result and the column mark, so none of them outlives its text. Positions
// become byte offsets through offsetOf(), while byteColumn() and unitColumn() translate columns
// and share mark_, which these const calls update.
bool operator==(const Position& a, const Position& b) { return a.line == b.line && a.column == b.column; }
bool operator==(const Range& a, const Range& b) { return a.start == b.start && a.end == b.end; }

namespace {

// The length of the UTF-8 sequence at `s[i]` (1 for a byte that starts no
// valid sequence, so that any bytes are walked) and its UTF-16 code units.
void utf8Step(std::string_view s, std::size_t i, std::size_t& bytes, int& units) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    // 0xC0, 0xC1 and bytes above 0xF4 can start no valid sequence, so they keep length 1, as stray
    // continuation bytes do.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    // A sequence cut off by the end of `s` fails here, before the loop could read past it.
    bool valid = i + n <= s.size();
    for (std::size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (!valid) n = 1;
    bytes = n;
    // Four bytes encode a code point above U+FFFF, which UTF-16 writes as a surrogate pair.
    units = n == 4 ? 2 : 1;
}

}  // namespace

Document::Document(std::string text, int version) : text_(std::move(text)), version_(version) { indexLines(); }

// The line starts are offsets, not pointers into text_, so they hold for the copied text as well.
Document::Document(const Document& other)
    : text_(other.text_), version_(other.version_), lineStarts_(other.lineStarts_) {}

Document& Document::operator=(const Document& other) {
    if (this != &other) {
        text_ = other.text_;
        version_ = other.version_;
        lineStarts_ = other.lineStarts_;
        // A mark from the old text could name the same line number and make the next conversion
        // resume at a wrong byte.
        mark_ = ColumnMark{};
        analysis_.reset();
    }
    return *this;
}

void Document::setText(std::string text, int version) {
    text_ = std::move(text);
    version_ = version;
    indexLines();
}

void Document::indexLines() {
    lineStarts_.assign(1, 0);
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))); ++p)
        lineStarts_.push_back(static_cast<std::size_t>(p - begin) + 1);
    analysis_.reset();
    mark_ = ColumnMark{};
}

std::string_view Document::line(int line) const {
    if (line < 0 || line >= lineCount()) return {};
    const std::size_t start = lineStarts_[static_cast<std::size_t>(line)];
    std::size_t end = line + 1 < lineCount() ? lineStarts_[static_cast<std::size_t>(line) + 1] - 1 : text_.size();
    // The guard keeps an empty line from looking at a byte before its own start.
    if (end > start && text_[end - 1] == '\r') --end;
    return std::string_view(text_).substr(start, end - start);
}

std::size_t Document::offsetOf(const Position& p) const {
    if (p.line < 0) return 0;
    if (p.line >= lineCount()) return text_.size();
    const std::string_view l = line(p.line);
    // Clamping to the line's visible length keeps a too large column from spilling into the line
    // ending or the next line.
    const std::size_t column = std::min(static_cast<std::size_t>(std::max(p.column, 0)), l.size());
    return lineStarts_[static_cast<std::size_t>(p.line)] + column;
}

void Document::edit(const Range& range, std::string_view text) {
    // Both offsets must be taken before the replacement, while lineStarts_ still describes the
    // text. version_ stays as it is; setVersion() changes it.
    std::size_t from = offsetOf(range.start);
    std::size_t to = offsetOf(range.end);
    if (to < from) std::swap(from, to);
    text_.replace(from, to - from, text);
    indexLines();
}

// Where to start walking line `line`: at the last mark when it lies on
// this line before both limits, else at the line's start.
Document::ColumnMark Document::markFrom(int line, std::size_t byteLimit, int unitLimit, Encoding encoding) const {
    // The mark counts UTF-16 units, so UTF-8 requests can't use it, and one beyond either limit is
    // no help because the walks only go forward.
    if (encoding == Encoding::kUtf16 && mark_.line == line && mark_.byte <= byteLimit && mark_.units <= unitLimit)
        return mark_;
    ColumnMark start;
    start.line = line;
    return start;
}

int Document::byteColumn(int line, int units, Encoding encoding) const {
    const std::string_view l = this->line(line);
    if (units <= 0) return 0;
    if (encoding == Encoding::kUtf8) {
        // Never inside a sequence: back to its first byte.
        std::size_t i = std::min(static_cast<std::size_t>(units), l.size());
        std::size_t lead = i;
        for (int k = 0; k < 3 && lead > 0 && lead < l.size() && (static_cast<unsigned char>(l[lead]) & 0xC0) == 0x80; ++k)
            --lead;
        if (lead != i) {
            std::size_t bytes = 1;
            int u = 1;
            utf8Step(l, lead, bytes, u);
            // With "é" (2 bytes) and units 1, lead is 0 and 0 + 2 > 1, so the result moves back to
            // 0. A stray continuation byte outside the sequence leaves i alone.
            if (lead + bytes > i) i = lead;
        }
        return static_cast<int>(i);
    }
    ColumnMark m = markFrom(line, l.size(), units, encoding);
    std::size_t i = m.byte;
    int counted = m.units;
    while (i < l.size() && counted < units) {
        std::size_t bytes = 1;
        int u = 1;
        utf8Step(l, i, bytes, u);
        // A column between the two halves of a surrogate pair stops before the character.
        if (counted + u > units) break;
        counted += u;
        i += bytes;
    }
    mark_ = {line, i, counted};
    return static_cast<int>(i);
}

int Document::unitColumn(int line, int byteColumn, Encoding encoding) const {
    const std::string_view l = this->line(line);
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(byteColumn, 0)), l.size());
    if (encoding == Encoding::kUtf8) return static_cast<int>(end);
    ColumnMark m = markFrom(line, end, std::numeric_limits<int>::max(), encoding);
    std::size_t i = m.byte;
    int units = m.units;
    while (i < end) {
        std::size_t bytes = 1;
        int u = 1;
        utf8Step(l, i, bytes, u);
        // For "aé", byte column 2 lies inside the second character and yields 1 unit.
        if (i + bytes > end) break;  // never inside a sequence
        units += u;
        i += bytes;
    }
    mark_ = {line, i, units};
    return units;
}

const assembler::AssembleResult& Document::analysis() const {
    // Filling analysis_ here also makes the test below skip the assembler for an oversized text.
    if (!analysis_ && text_.size() > kMaxSourceBytes) {
        analysis_ = std::make_unique<assembler::AssembleResult>();
        analysis_->status = exit_status::kAssemblyError;
        assembler::Diagnostic d;
        d.line = 1;
        d.column = 1;
        d.range = {1, 1, 0, 0};
        d.message = "the source has " + std::to_string(text_.size()) + " bytes; the language service reads sources up to " +
                    std::to_string(kMaxSourceBytes) + " bytes (1 MiB)";
        analysis_->diagnostics.push_back(std::move(d));
    }
    if (!analysis_) {
        assembler::AssembleOptions options;
        options.withTokens = true;
        analysis_ = std::make_unique<assembler::AssembleResult>(assembler::assemble(text_, options));
    }
    // The reference is valid only until the text changes or the document is assigned to or
    // destroyed.
    return *analysis_;
}

}  // namespace zorvi::language

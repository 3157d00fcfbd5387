#include "line_text.h"

#include <algorithm>
#include <cstring>

namespace zorvi {

int changeSrt(char* text, const char* search, const char* replacement, std::uint8_t* origin) {
    if (search[0] == '\0') return 0;
    const char* found = std::strstr(text, search);
    if (found == nullptr) return 0;

    char scratch[kLineSize];
    std::uint8_t from[kLineSize] = {};
    std::size_t i = 0;
    const std::size_t p = static_cast<std::size_t>(found - text);
    const std::size_t searchLength = std::strlen(search);
    // Each of the three copies stops when the scratch is full; the terminator
    // of the replacement is overwritten by the text that follows it.
    for (std::size_t k = 0; k < p && i < kLineSize; ++k) {
        from[i] = origin != nullptr ? origin[k] : 0;
        scratch[i++] = text[k];
    }
    std::size_t matched = 0;  // search characters that gave their origin to the replacement
    for (const char* r = replacement; *r != '\0' && i < kLineSize; ++r) {
        if (origin != nullptr) {
            std::size_t k = matched;
            while (k < searchLength && search[k] != *r) ++k;
            if (k < searchLength) matched = k + 1;
            from[i] = origin[p + (k < searchLength ? k : 0)];
        }
        scratch[i++] = *r;
    }
    for (std::size_t k = p + searchLength; i < kLineSize; ++k) {
        from[i] = origin != nullptr && k < kLineSize ? origin[k] : 0;
        scratch[i++] = text[k];
        if (text[k] == '\0') break;
    }
    scratch[kLineSize - 1] = '\0';
    const std::size_t length = std::strlen(scratch);
    std::memcpy(text, scratch, length + 1);
    if (origin != nullptr) std::memcpy(origin, from, length);
    return 1;
}

int Mayusculas(char* lineaE) {
    for (std::size_t k = 0; k < kLineSize && lineaE[k] != '\0'; ++k) {
        unsigned char c = static_cast<unsigned char>(lineaE[k]);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        if ((c >= 1 && c <= 31) || c >= 128) c = ' ';
        lineaE[k] = static_cast<char>(c);
    }
    return 0;
}

int quitarSPACE(char* lineaE, std::uint8_t* origin) {
    char scratch[kLineSize];
    std::size_t o = 0;
    int spaces = 0;
    for (std::size_t k = 0; k < kLineSize; ++k) {
        const char c = lineaE[k];
        scratch[o] = c;
        spaces = (c == ' ') ? spaces + 1 : 0;
        // The kept space of a run is its first: the map keeps its origin.
        if (spaces <= 1) {
            if (origin != nullptr) origin[o] = origin[k];
            ++o;
        }
        if (c == '\0') break;
    }
    // A buffer always holds its terminator within kLineSize bytes; this keeps
    // the copy bounded even if it did not.
    scratch[kLineSize - 1] = '\0';
    std::memcpy(lineaE, scratch, std::strlen(scratch) + 1);
    return 0;
}

// Only the end of the text changes, so the origin map holds as it is.
int quitarFinLinea(char* lineaE, std::uint8_t*) {
    char scratch[kLineSize];
    std::size_t t = 0;
    while (t < kLineSize - 1 && lineaE[t] != '\0') {
        scratch[t] = lineaE[t];
        ++t;
    }
    scratch[t] = '\0';
    if (t > 0 && scratch[t - 1] == ' ') scratch[t - 1] = '\0';
    std::memcpy(lineaE, scratch, std::strlen(scratch) + 1);
    return 0;
}

std::string_view sourceLine(std::string_view text, int line) {
    if (line < 1) return {};
    std::size_t start = 0;
    for (int l = 1; l < line; ++l) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) return {};
        start = nl + 1;
    }
    if (start >= text.size()) return {};
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view result = text.substr(start, end - start);
    if (!result.empty() && result.back() == '\r') result.remove_suffix(1);
    return result;
}

LineIndex::LineIndex(std::string_view text) : size_(text.size()) {
    // Counted first, so that the index takes one allocation of its own size.
    const std::size_t lines =
        text.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(text.begin(), text.end() - 1, '\n'));
    starts_.reserve(lines);
    for (std::size_t start = 0; start < text.size();) {
        starts_.push_back(start);
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

std::size_t LineIndex::start(int line) const {
    if (line < 1 || line > count()) return size_;
    return starts_[static_cast<std::size_t>(line - 1)];
}

std::string_view LineIndex::line(std::string_view text, int line) const {
    if (line < 1 || line > count()) return {};
    const std::size_t from = starts_[static_cast<std::size_t>(line - 1)];
    std::size_t end = line < count() ? starts_[static_cast<std::size_t>(line)] - 1 : std::min(size_, text.size());
    if (end > text.size()) end = text.size();
    std::string_view result = text.substr(from, end - from);
    if (!result.empty() && result.back() == '\n') result.remove_suffix(1);
    if (!result.empty() && result.back() == '\r') result.remove_suffix(1);
    return result;
}

}  // namespace zorvi

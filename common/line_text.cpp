#include "line_text.h"

#include <cstring>

namespace zorvi {

int changeSrt(char* text, const char* search, const char* replacement) {
    if (search[0] == '\0') return 0;
    const char* found = std::strstr(text, search);
    if (found == nullptr) return 0;

    char scratch[kLineSize];
    std::size_t i = 0;
    const std::size_t p = static_cast<std::size_t>(found - text);
    // Each of the three copies stops when the scratch is full; the terminator
    // of the replacement is overwritten by the text that follows it.
    for (std::size_t k = 0; k < p && i < kLineSize; ++k) scratch[i++] = text[k];
    for (const char* r = replacement; *r != '\0' && i < kLineSize; ++r) scratch[i++] = *r;
    for (const char* rest = found + std::strlen(search); i < kLineSize; ++rest) {
        scratch[i++] = *rest;
        if (*rest == '\0') break;
    }
    scratch[kLineSize - 1] = '\0';
    std::memcpy(text, scratch, std::strlen(scratch) + 1);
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

int quitarSPACE(char* lineaE) {
    char scratch[kLineSize];
    std::size_t o = 0;
    int spaces = 0;
    for (std::size_t k = 0; k < kLineSize; ++k) {
        const char c = lineaE[k];
        scratch[o] = c;
        spaces = (c == ' ') ? spaces + 1 : 0;
        if (spaces <= 1) ++o;
        if (c == '\0') break;
    }
    // A buffer always holds its terminator within kLineSize bytes; this keeps
    // the copy bounded even if it did not.
    scratch[kLineSize - 1] = '\0';
    std::memcpy(lineaE, scratch, std::strlen(scratch) + 1);
    return 0;
}

int quitarFinLinea(char* lineaE) {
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

}  // namespace zorvi

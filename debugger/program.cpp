/*
 * Maps addresses back to source lines and labels, builds a program from raw image bytes, and tells
 * source from image by the name's ending.
 */
#include "program.h"

#include <algorithm>

namespace zorvi::debugger {

int Program::lineAt(int address) const {
    // The binary search needs `spots` sorted by address; with spots at 0 and 2, address 1 lands on
    // 2, fails the equality test and gives 0.
    const auto it = std::lower_bound(spots.begin(), spots.end(), address,
                                     [](const SourceSpot& s, int a) { return s.address < a; });
    return it != spots.end() && it->address == address ? it->line : 0;
}

std::string_view Program::lineText(int line) const {
    if (line < 1 || static_cast<std::size_t>(line) > sourceLines.size()) return {};
    return sourceLines[static_cast<std::size_t>(line) - 1];
}

const ProgramSymbol* Program::labelAt(int address) const {
    // Symbols starting with '$' are skipped even when their value equals the address.
    for (const ProgramSymbol& s : symbols)
        if (!s.name.empty() && s.name[0] == '#' && s.value == address) return &s;
    return nullptr;
}

Program imageProgram(std::string name, std::string_view bytes) {
    Program p;
    p.name = std::move(name);
    // A short file leaves the rest of the image zero.
    p.imageSize = std::min(bytes.size(), p.image.size());
    std::copy_n(bytes.begin(), p.imageSize, p.image.begin());
    return p;
}

bool looksLikeSource(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    const char* want = ".asm";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != want[i]) return false;
    }
    return true;
}

}  // namespace zorvi::debugger

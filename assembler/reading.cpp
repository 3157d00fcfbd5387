/*
 * Traces positions in a piece's normalised text back to bytes of the source, and from there to
 * character columns in the line the user edits.
 */
#include "reading.h"

namespace zorvi::assembler {

int Reading::column(const Piece& piece, std::size_t offset) const {
    const std::string_view bytes = source.substr(piece.start, offset);
    int column = piece.startColumn;
    // UTF-8 continuation bytes belong to the character before them.
    for (const char c : bytes) column += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    // substr stops at the end of the source, so an offset beyond it adds one column for each
    // missing byte.
    if (offset > bytes.size()) column += static_cast<int>(offset - bytes.size());
    return column;
}

std::size_t Reading::normByte(const Piece& piece, std::size_t pos) const {
    if (pos < piece.norm.size()) return piece.normToRaw[pos];
    if (!piece.norm.empty()) return static_cast<std::size_t>(piece.normToRaw[piece.norm.size() - 1]) + 1;
    return 0;
}

}  // namespace zorvi::assembler

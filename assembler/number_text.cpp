/*
 * Reads decimal text in one forward scan, gathering the digits unsigned and applying the sign and
 * the signed conversion last.
 */
#include "number_text.h"

namespace zorvi::assembler {

std::int32_t leerDecimal(std::string_view text) {
    std::size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = (text[p] == '-');
        ++p;
    }
    // Unsigned arithmetic wraps by definition; the signed view is taken only
    // at the end.
    std::uint32_t value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
        value = value * 10u + static_cast<std::uint32_t>(text[p] - '0');
    if (negative) value = 0u - value;
    if (value <= 0x7FFFFFFFu) return static_cast<std::int32_t>(value);
    // Maps the upper half without signed overflow: 0xFFFFFFFF gives -0 - 1 = -1, and 0x80000000
    // gives -2147483647 - 1, the smallest value.
    return -static_cast<std::int32_t>(~value) - 1;
}

std::int32_t leerDecimal(const char* text) { return leerDecimal(std::string_view(text)); }

}  // namespace zorvi::assembler

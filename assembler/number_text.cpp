#include "number_text.h"

namespace zorvi::assembler {

std::int32_t leerDecimal(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    // Unsigned arithmetic wraps by definition; the signed view is taken only
    // at the end.
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    if (value <= 0x7FFFFFFFu) return static_cast<std::int32_t>(value);
    return -static_cast<std::int32_t>(~value) - 1;
}

}  // namespace zorvi::assembler

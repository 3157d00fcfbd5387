// Text pieces of the trace and the displays, computed once at compile time.
// The hot path copies these pieces with fixed-size stores instead of
// formatting numbers. A piece is often wider than its text: the extra bytes
// land past the text and are overwritten by the next piece or lie beyond
// the buffered length, so writers must have reserved the full width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A run loop is one function only if the compiler inlines all of the
// cycle and the display; left to itself it keeps the large dispatch switch
// out of line.
#if defined(__GNUC__)
#define ZORVI_INLINE inline __attribute__((always_inline))
#else
#define ZORVI_INLINE inline
#endif

namespace zorvi::simulator::text {

// Up to Width - 1 characters and their count. The count is the last byte of
// the piece, so a writer copies all Width bytes and advances by `len`.
template <std::size_t Width>
struct Piece {
    char text[Width - 1] = {};
    std::uint8_t len = 0;

    constexpr void add(char c) { text[len++] = c; }
    constexpr void add(const char* s) {
        while (*s != '\0') add(*s++);
    }
    // "%03u"
    constexpr void addThree(unsigned v) {
        add(static_cast<char>('0' + v / 100));
        add(static_cast<char>('0' + v / 10 % 10));
        add(static_cast<char>('0' + v % 10));
    }
    // "%u"
    constexpr void addDecimal(unsigned v) {
        if (v >= 100) add(static_cast<char>('0' + v / 100));
        if (v >= 10) add(static_cast<char>('0' + v / 10 % 10));
        add(static_cast<char>('0' + v % 10));
    }
    // Eight binary digits, most significant first.
    constexpr void addBinary(unsigned v) {
        for (int k = 0; k < 8; ++k) add((v & (0x80u >> k)) ? '1' : '0');
    }
};

template <std::size_t Width, typename Fill>
constexpr std::array<Piece<Width>, 256> byValue(Fill fill) {
    std::array<Piece<Width>, 256> table{};
    for (unsigned v = 0; v < 256; ++v) fill(table[v], v);
    return table;
}

// "%03i" of the address in the trace prefix and the tab after it; the four
// bytes are copied over "000\t".
inline constexpr auto kPcField = byValue<8>([](Piece<8>& p, unsigned v) {
    p.addThree(v);
    p.add('\t');
});

// An operand of a trace text ("%u").
inline constexpr auto kDecimal = byValue<4>([](Piece<4>& p, unsigned v) { p.addDecimal(v); });

// A register value of the register line ("%03i") and the two spaces after
// it; the last value overwrites the spaces of the one before.
inline constexpr auto kRegister = byValue<8>([](Piece<8>& p, unsigned v) {
    p.addThree(v);
    p.add("    ");
});

// RSI ("%i") and the line end that closes the register line.
inline constexpr auto kRsiEnd = byValue<8>([](Piece<8>& p, unsigned v) {
    p.addDecimal(v);
    p.add('\n');
});

// "S=%i  Z=%i  C=%i  RSI=" by the three flag bits S, Z, C (index S*4+Z*2+C).
inline constexpr auto kFlags = [] {
    std::array<Piece<24>, 8> table{};
    for (unsigned f = 0; f < 8; ++f) {
        table[f].add("S=");
        table[f].add((f & 4) ? '1' : '0');
        table[f].add("  Z=");
        table[f].add((f & 2) ? '1' : '0');
        table[f].add("  C=");
        table[f].add((f & 1) ? '1' : '0');
        table[f].add("  RSI=");
    }
    return table;
}();

// "PORT%02u  " for ports 0 to 9.
inline constexpr auto kPortName = [] {
    std::array<Piece<16>, 10> table{};
    for (unsigned p = 0; p < 10; ++p) {
        table[p].add("PORT");
        table[p].add(static_cast<char>('0' + p / 10));
        table[p].add(static_cast<char>('0' + p % 10));
        table[p].add("  ");
    }
    return table;
}();

// The rest of a port line: "%03u  ", the eight binary digits, the line end.
inline constexpr auto kPortValue = byValue<16>([](Piece<16>& p, unsigned v) {
    p.addThree(v);
    p.add("  ");
    p.addBinary(v);
    p.add('\n');
});

}  // namespace zorvi::simulator::text

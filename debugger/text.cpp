/*
 * Splits command lines into words, reads numbers from them, and formats values, instructions and
 * quoted input for messages. split and trim share isSpace, so they agree on what separates words.
 * The words they return are views into the caller's text, which must outlive them, while the
 * formatting functions return strings of their own.
 */
#include "text.h"

#include <cstdio>

#include "zorvi/disassembler.h"

namespace zorvi::debugger::text {

namespace {
// The cast matters where char is signed: bytes above 127 would be negative and count as spaces.
bool isSpace(char c) { return static_cast<unsigned char>(c) <= ' ' || c == 127; }
}  // namespace

std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Writes value only on success. A bare "0x" is too short for the hex branch, so it is read as
// decimal and fails at the x.
bool number(std::string_view word, std::uint64_t max, std::uint64_t& value) {
    unsigned base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    if (word.empty()) return false;
    std::uint64_t v = 0;
    for (char c : word) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        v = v * base + digit;
        // max is far below 2^60, so v never wraps before this test.
        if (v > max) return false;
    }
    value = v;
    return true;
}

std::string upper(std::string_view word) {
    std::string s(word);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Three is a minimum width: 5 gives "005", but 1000 keeps its four digits.
std::string three(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", value);
    return buf;
}

// The mask wraps addresses into the 256 bytes, so 256 reads address 0.
std::string instruction(const std::uint8_t* memory, int address) {
    const disassembler::WalkLine w = disassembler::disassembleAt(memory, address & 255);
    if (!w.known) return "code " + three(memory[address & 255]) + " (no instruction)";
    return std::string(trim(w.source));
}

// The dots follow only when something was cut: 40 bytes pass whole, while 41 show the first 40 and
// "...".
std::string quoted(std::string_view word) {
    std::string s;
    for (char c : word.substr(0, 40)) s += (c < ' ' || c > '~') ? '?' : c;
    if (word.size() > 40) s += "...";
    return "\"" + s + "\"";
}

}  // namespace zorvi::debugger::text

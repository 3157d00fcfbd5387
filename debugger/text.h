// Small text helpers of the debugger: words of a command line, numbers, and
// the forms in which addresses and instructions are shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvi::debugger::text {

// Longest command line that is read as a command.
inline constexpr std::size_t kMaxLine = 4096;

// The words of a line, split at spaces, tabs and other control bytes.
std::vector<std::string_view> split(std::string_view line);

// A whole word as a number: decimal digits, or 0x and hex digits. False when
// the word is something else or the number is above `max`.
bool number(std::string_view word, std::uint64_t max, std::uint64_t& value);

// Upper case of a word (ASCII letters only).
std::string upper(std::string_view word);
// The same word but for the case of ASCII letters.
bool sameWord(std::string_view a, std::string_view b);
// Without the spaces and control bytes at both ends.
std::string_view trim(std::string_view s);

// "%03d": addresses, values and codes as the machine's tools print them.
std::string three(int value);
// The instruction at `address` of a 256-byte memory in source form
// ("MOV 005,R0"), or "code 080 (no instruction)".
std::string instruction(const std::uint8_t* memory, int address);
// A word as it can stand in a message: at most 40 bytes, control bytes and
// bytes above 126 shown as '?'.
std::string quoted(std::string_view word);

}  // namespace zorvi::debugger::text

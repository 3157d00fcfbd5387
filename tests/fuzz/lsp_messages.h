// What zorviLSP's two targets share: the messages they send and the checks
// on what comes back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzlsp {

// The initialize requests: positions in UTF-16 units, or in UTF-8 bytes
// as a client that offers them asks; inlay hints on either way.
extern const char kInitialize[];
extern const char kInitializeUtf8[];

// Each reply is one JSON object; the request with id 1, when there is one,
// is answered.
void checkReplies(const std::vector<std::string>& replies, bool request);

// A JSON string of any bytes, those that are no UTF-8 replaced, as a
// client's JSON would carry them.
std::string jsonString(std::string_view text);

// A position of the first lines and columns, where a short source has its text.
std::string position(std::uint8_t line, std::uint8_t character);

// One request with id 1 on the document `uri`: the first byte of `control`
// chooses the method, the next ones its position and range, and `text`
// gives a new name or a mnemonic to look up.
std::string request(const std::string& uri, std::string_view control, std::string_view text);

}  // namespace fuzzlsp

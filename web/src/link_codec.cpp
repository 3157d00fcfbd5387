/*
 * Reads a URL fragment into checked parts and writes them as JSON. decodeLink splits the fragment
 * into pairs, vets each key, and passes src and exercise through decodeBase64Url and then isUtf8,
 * while other values stay plain text. The first fault ends the reading with a fresh Link from
 * linkError, so an error carries no half-read values. linkJson relies on these checks, as its
 * strings must be UTF-8 to be written.
 */
#include "link_codec.h"

#include <nlohmann/json.hpp>

#include "report.h"

namespace zorvi::web {

namespace {

// The value of a base64url character, or -1.
int sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

Decoded failure(std::string message) {
    Decoded d;
    d.error = std::move(message);
    return d;
}

bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Shown in a message: at most 40 characters of `text`, printable ASCII only.
std::string shown(std::string_view text) {
    std::string out;
    // Each byte outside printable ASCII becomes one '?', so a cut at 40 inside a longer character
    // cannot leave broken UTF-8 in the message.
    for (char c : text.substr(0, 40)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return text.size() > 40 ? out + "..." : out;
}

Link linkError(std::string message) {
    Link link;
    link.error = std::move(message);
    return link;
}

}  // namespace

Decoded decodeBase64Url(std::string_view text, std::size_t maxBytes) {
    std::size_t length = text.size();
    while (length > 0 && text[length - 1] == '=') --length;
    // Every character is checked before decoding starts, so the loop below needs no test for -1.
    // An '=' before the end fails here too.
    for (std::size_t i = 0; i < length; ++i)
        if (sextet(static_cast<unsigned char>(text[i])) < 0) return failure("not base64url at character " + std::to_string(i + 1));
    const std::size_t padding = text.size() - length;
    // "QQ==" passes with two characters and two '='; "QQ=" is refused, as 3 characters are no
    // whole group.
    if (padding > 0 && (padding > 2 || text.size() % 4 != 0))
        return failure("the padding '=' does not complete the last group of 4 characters");
    if (length % 4 == 1) return failure("its length leaves a single character in the last group");
    // Two characters left over give 1 byte and three give 2, so 6 characters make 3 + 1 = 4 bytes.
    // Knowing the size before reserving lets maxBytes bound the memory too.
    const std::size_t bytes = length / 4 * 3 + (length % 4 == 0 ? 0 : length % 4 - 1);
    if (bytes > maxBytes)
        return failure("it decodes to " + std::to_string(bytes) + " bytes, more than " + std::to_string(maxBytes));
    Decoded d;
    d.bytes.reserve(bytes);
    std::uint32_t group = 0;
    int bits = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int v = sextet(static_cast<unsigned char>(text[i]));
        group = (group << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            d.bytes += static_cast<char>((group >> bits) & 0xFF);
            // Only the unused bits stay, so group never holds more than 12. For "TWE", T and W
            // give 19 * 64 + 22 = 1238, whose top 8 bits are 77 (M), with 6 left over; E makes 6 *
            // 64 + 4 = 388, whose top 8 bits are 97 (a).
            group &= (1u << bits) - 1;
        }
    }
    d.ok = true;
    return d;
}

std::string encodeBase64Url(std::string_view bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t g = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out += kAlphabet[(g >> (6 * k)) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left gives two characters and two give three, with zeros in the spare low bits and
    // no '=' added.
    if (rest > 0) {
        std::uint32_t g = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) g |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[(g >> 18) & 63];
        out += kAlphabet[(g >> 12) & 63];
        if (rest == 2) out += kAlphabet[(g >> 6) & 63];
    }
    return out;
}

bool isUtf8(std::string_view text) {
    const std::string bytes(text);
    return corrector::validUtf8(bytes) == bytes;
}

Link decodeLink(std::string_view fragment, std::size_t maxSource) {
    if (!fragment.empty() && fragment.front() == '#') fragment.remove_prefix(1);
    if (fragment.size() > kMaxFragment)
        return linkError("the link is " + std::to_string(fragment.size()) + " characters long, more than " +
                         std::to_string(kMaxFragment));
    Link link;
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < fragment.size()) {
        std::size_t end = fragment.find('&', start);
        if (end == std::string_view::npos) end = fragment.size();
        const std::string_view pair = fragment.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        // The first '=' splits the pair, so the padding in "src=QQ==" stays in the value.
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return linkError("\"" + shown(pair) + "\" has no '='");
        const std::string_view key = pair.substr(0, eq);
        const std::string_view value = pair.substr(eq + 1);
        if (key.empty() || key.size() > 40) return linkError("\"" + shown(pair) + "\" has no key of 1 to 40 characters");
        for (char c : key)
            if (!isKeyCharacter(c)) return linkError("the key \"" + shown(key) + "\" has a character other than A-Z a-z 0-9 _ -");
        for (const std::string& seen : keys)
            if (seen == key) return linkError(std::string(key) + ": given twice");
        // Tested before the key is added, so the 32nd is accepted and the 33rd refused; src and
        // exercise count too.
        if (keys.size() == kMaxLinkKeys) return linkError("more than " + std::to_string(kMaxLinkKeys) + " keys");
        keys.emplace_back(key);
        if (key == "src" || key == "exercise") {
            const bool isSource = key == "src";
            Decoded d = decodeBase64Url(value, isSource ? maxSource : kMaxFragment);
            if (!d.ok) return linkError(std::string(key) + ": " + d.error);
            if (!isUtf8(d.bytes)) return linkError(std::string(key) + ": the decoded text is not UTF-8");
            (isSource ? link.source : link.exercise) = std::move(d.bytes);
        } else {
            // A space is refused too. Bytes from 0x80 up fail whether char is signed (below 0x21)
            // or unsigned (above 0x7e).
            for (char c : value)
                if (c < 0x21 || c > 0x7e) return linkError(std::string(key) + ": the value has a character that is not printable ASCII");
            link.params.emplace_back(std::string(key), std::string(value));
        }
    }
    link.ok = true;
    return link;
}

std::string linkJson(const Link& link) {
    nlohmann::ordered_json j;
    j["ok"] = link.ok;
    j["error"] = link.error;
    // null stands for a key not given or a failed link; a text that is present but empty is
    // written as "".
    j["source"] = link.source ? nlohmann::ordered_json(*link.source) : nlohmann::ordered_json(nullptr);
    j["exercise"] = link.exercise ? nlohmann::ordered_json(*link.exercise) : nlohmann::ordered_json(nullptr);
    // Made an object at once, so that a link without other keys gives {} and not null.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : link.params) params[key] = value;
    j["params"] = params;
    return j.dump();
}

}  // namespace zorvi::web

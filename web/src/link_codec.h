// The page's links: the fragment of index.html#src=...&exercise=... read
// into its parts. Pure and bounded: text in, parts or an error out. Built
// into the page's module and natively (its tests and its fuzz target).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvi::web {

// The longest fragment read, and so the most bytes a value decodes to.
inline constexpr std::size_t kMaxFragment = std::size_t{4} << 20;
// The most keys of a fragment.
inline constexpr std::size_t kMaxLinkKeys = 32;

struct Decoded {
    bool ok = false;
    std::string bytes;  // when ok
    std::string error;  // when not: "not base64url at character 17"
};

// base64url (RFC 4648, section 5): the alphabet A-Z a-z 0-9 - _, padding
// with '=' optional but, when present, complete and only at the end (bits
// left over in the last character are ignored, as browsers' atob does). At most `maxBytes` bytes
// decoded, else an error.
Decoded decodeBase64Url(std::string_view text, std::size_t maxBytes);
std::string encodeBase64Url(std::string_view bytes);

// True when `text` is UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isUtf8(std::string_view text);

struct Link {
    bool ok = false;
    std::string error;                   // when not ok, naming the key: "src: not base64url at character 17"
    std::optional<std::string> source;   // src, decoded
    std::optional<std::string> exercise; // exercise, decoded
    // Every other key with its value as written, in fragment order.
    std::vector<std::pair<std::string, std::string>> params;
};

// Reads a fragment ("#src=...", or without its '#'): key=value pairs joined
// by '&'. src and exercise are base64url of UTF-8 text (src at most
// `maxSource` bytes); a key given twice, a key that is not [A-Za-z0-9_-]+,
// a pair without '=', or a value with bytes outside printable ASCII is an
// error. An empty fragment is a link with nothing in it.
Link decodeLink(std::string_view fragment, std::size_t maxSource);

// {"ok", "error", "source", "exercise", "params"}, as the module answers.
std::string linkJson(const Link& link);

}  // namespace zorvi::web

/*
 * Walks the page once from left to right, finding tags in a lowercased copy but cutting text and
 * attribute values from the original, so their case survives. Stretches between handled tags are
 * copied as they stand, while a script or link naming a local file is rewritten, dropped or kept
 * according to its kind. The caller's reader supplies the file contents, which go straight to the
 * output and are not scanned for tags themselves. The first problem ends the walk with an error
 * and no page.
 */
#include "page_pack.h"

#include <cctype>
#include <utility>

#include "link_codec.h"

namespace zorvi::web {

namespace {

// Works byte for byte, so the result has the same length and an offset found in it is valid in the
// original text too.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of attribute `name` in the tag text `tag` ("<script src=...>"),
// quoted with " or ', or unquoted; nullopt when it is not there.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
    const std::string low = lower(tag);
    std::size_t at = 0;
    while ((at = low.find(name, at)) != std::string::npos) {
        // The name must follow white space, so looking for "src" passes over the end of
        // "data-src".
        const bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(low[at - 1]));
        std::size_t p = at + name.size();
        while (p < low.size() && low[p] == ' ') ++p;
        if (!startsWord || p >= low.size() || low[p] != '=') {
            at += name.size();
            continue;
        }
        ++p;
        while (p < low.size() && low[p] == ' ') ++p;
        // The value is read from `tag`, not `low`, because file names may depend on case.
        if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
            const std::size_t end = tag.find(tag[p], p + 1);
            if (end == std::string_view::npos) return std::nullopt;
            return std::string(tag.substr(p + 1, end - p - 1));
        }
        std::size_t end = p;
        while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
        return std::string(tag.substr(p, end - p));
    }
    return std::nullopt;
}

// The tag text without attribute `name` and its value.
std::string withoutAttribute(std::string_view tag, std::string_view name, std::string_view value) {
    std::string out(tag);
    const std::string low = lower(out);
    const std::size_t at = low.find(std::string(name) + "=");
    if (at == std::string::npos) return out;
    // Starting at the name keeps an equal text earlier in the tag from matching. With src and
    // a.js, <script src="a.js" defer> becomes <script defer>: the closing quote and the spaces
    // before the name go too.
    std::size_t end = out.find(value, at);
    if (end == std::string::npos) return out;
    end += value.size();
    if (end < out.size() && (out[end] == '"' || out[end] == '\'')) ++end;
    std::size_t begin = at;
    while (begin > 0 && out[begin - 1] == ' ') --begin;
    out.erase(begin, end - begin);
    return out;
}

// Any colon counts, not just a scheme's, so a data: URL would be remote here as well; packPage
// lets those through before it asks.
bool isRemote(const std::string& url) {
    const std::string low = lower(url);
    return low.find("//") != std::string::npos || low.find(':') != std::string::npos;
}

// `text` made safe inside <script> or <style>: no closing tag of them.
std::string withoutClosing(std::string text, const char* tag) {
    const std::string close = std::string("</") + tag;
    std::string low = lower(text);
    // Turns "</script" into "<\/script", which means the same in a JavaScript string but does not
    // end the element. Both copies get the backslash so that their offsets stay aligned.
    for (std::size_t at = low.find(close); at != std::string::npos; at = low.find(close, at + 2)) {
        text.insert(at + 1, "\\");
        low.insert(at + 1, "\\");
    }
    return text;
}

// Maps the URL alphabet back to the standard one and pads to a multiple of four: one byte gives
// two digits and then "==".
std::string base64(std::string_view bytes) {
    std::string text = encodeBase64Url(bytes);
    for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (text.size() % 4 != 0) text += '=';
    return text;
}

PackedPage refused(std::string message) {
    PackedPage p;
    p.error = std::move(message);
    return p;
}

}  // namespace

PackedPage packPage(std::string_view html, std::string_view bundle, const ReadPageFile& read) {
    const std::string low = lower(html);
    std::string out;
    out.reserve(html.size() * 2);
    // Everything in `html` before this offset has been written to `out` or deliberately left out.
    std::size_t copied = 0;
    bool embedded = false;
    for (std::size_t at = low.find('<'); at != std::string::npos; at = low.find('<', at + 1)) {
        const bool script = low.compare(at, 7, "<script") == 0;
        const bool link = low.compare(at, 5, "<link") == 0;
        const bool headEnd = low.compare(at, 7, "</head>") == 0;
        if (!script && !link && !headEnd) continue;
        if (headEnd) {
            out.append(html.substr(copied, at - copied));
            out += std::string("<script type=\"application/json\" id=\"") + kExerciseElementId + "\">" + std::string(bundle) + "</script>\n";
            // `</head>` itself is not written yet; it goes out with the next stretch copied.
            copied = at;
            embedded = true;
            continue;
        }
        const std::size_t tagEnd = low.find('>', at);
        if (tagEnd == std::string::npos) return refused("the page has a tag that does not end");
        const std::string_view tag = html.substr(at, tagEnd + 1 - at);
        const std::optional<std::string> src = attribute(tag, script ? "src" : "href");
        // Inline scripts and data: URLs need no file, so they stay in the stretch copied later.
        if (!src || lower(*src).rfind("data:", 0) == 0) continue;
        if (isRemote(*src)) return refused("the page loads " + *src + ", which is not a file beside it");
        std::string error;
        if (script) {
            const std::size_t close = low.find("</script>", tagEnd);
            if (close == std::string::npos) return refused("the script " + *src + " has no </script>");
            const std::optional<std::string> text = read(*src, error);
            if (!text) return refused("cannot read " + *src + ": " + error);
            out.append(html.substr(copied, at - copied));
            out += withoutAttribute(tag, "src", *src) + withoutClosing(*text, "script") + "</script>";
            copied = close + 9;
            // The loop searches from at + 1, so this resumes right at `copied`: with `close` at
            // 100, `copied` is 109 and `at` 108.
            at = copied - 1;
            continue;
        }
        const std::string rel = lower(attribute(tag, "rel").value_or(""));
        out.append(html.substr(copied, at - copied));
        // The tag now counts as handled, so each branch below must write what replaces it; a
        // manifest link writes nothing and so disappears.
        copied = tagEnd + 1;
        if (rel == "stylesheet") {
            const std::optional<std::string> text = read(*src, error);
            if (!text) return refused("cannot read " + *src + ": " + error);
            out += "<style>" + withoutClosing(*text, "style") + "</style>";
        } else if (rel == "icon") {
            const std::optional<std::string> bytes = read(*src, error);
            if (!bytes) return refused("cannot read " + *src + ": " + error);
            const std::string type = attribute(tag, "type").value_or("image/svg+xml");
            std::string icon(tag);
            const std::size_t value = icon.find(*src);
            icon.replace(value, src->size(), "data:" + type + ";base64," + base64(*bytes));
            out += icon;
        } else if (rel != "manifest") {
            out += std::string(tag);  // anything else stays as it is
        }
        at = tagEnd;
    }
    out.append(html.substr(copied));
    if (!embedded) return refused("the page has no </head> to put the exercise before");
    PackedPage p;
    p.ok = true;
    p.html = std::move(out);
    return p;
}

}  // namespace zorvi::web

/*
 * Cuts an incoming byte stream into whole messages by their Content-Length header, and puts that
 * header before outgoing content. `feed` only stores bytes, and `next` takes at most one message
 * or error from the store, so it is called again after each `feed` until it asks for more. Between
 * calls the state is the unread bytes in `buffer_` and, in `skipping_`, how much of an over-long
 * message is still to be dropped.
 */
#include "framing.h"

#include <algorithm>
#include <cctype>

namespace zorvi::lsp {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

void MessageReader::feed(std::string_view bytes) {
    // Only the rest of the over-long content is dropped: with 100 left to skip, a piece of 130
    // bytes leaves 30 for the buffer.
    if (skipping_ > 0) {
        const std::size_t dropped = static_cast<std::size_t>(std::min<unsigned long long>(skipping_, bytes.size()));
        skipping_ -= dropped;
        bytes.remove_prefix(dropped);
    }
    buffer_.append(bytes);
}

MessageReader::Status MessageReader::next(std::string& out) {
    if (skipping_ > 0) return Status::kNeedMore;
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
        // Three bytes are the most of the four-byte end mark that can be there without completing
        // it.
        if (buffer_.size() <= kMaxHeader) return Status::kNeedMore;
        // No header end in sight: keep the last bytes, which may begin one.
        buffer_.erase(0, buffer_.size() - 3);
        out = "a message header longer than " + std::to_string(kMaxHeader) + " bytes";
        return Status::kError;
    }
    if (end > kMaxHeader) {
        // Junk before a header: reading starts again at the last length field.
        const std::size_t restart = buffer_.rfind("Content-Length:", end);
        // A restart at 0 would erase nothing and give the same error forever, so then the whole
        // header goes.
        buffer_.erase(0, restart != std::string::npos && restart > 0 ? restart : end + 4);
        out = "a message header longer than " + std::to_string(kMaxHeader) + " bytes";
        return Status::kError;
    }
    const std::string_view header(buffer_.data(), end);
    bool haveLength = false, badLength = false;
    // Far beyond any real message, yet a count that can still be skipped.
    constexpr unsigned long long kCountable = 1ull << 50;
    unsigned long long length = 0;
    std::size_t at = 0;
    // The last line has no line break of its own; it ends at the header's size, and the step of 2
    // then ends the loop.
    while (at <= header.size()) {
        std::size_t lineEnd = header.find("\r\n", at);
        if (lineEnd == std::string_view::npos) lineEnd = header.size();
        const std::string_view line = header.substr(at, lineEnd - at);
        at = lineEnd + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (!equalsIgnoringCase(trim(line.substr(0, colon)), "Content-Length")) continue;
        const std::string_view value = trim(line.substr(colon + 1));
        haveLength = !value.empty();
        length = 0;
        for (char c : value) {
            // The test comes before the multiplication, so `length` is at most 2^50 there and ten
            // times that still fits 64 bits.
            if (c < '0' || c > '9' || length > kCountable) {
                badLength = true;
                break;
            }
            length = length * 10 + static_cast<unsigned>(c - '0');
        }
    }
    const std::size_t bodyStart = end + 4;
    if (!haveLength || badLength) {
        buffer_.erase(0, bodyStart);
        out = haveLength ? "a Content-Length that is no number of bytes" : "a message header without Content-Length";
        return Status::kError;
    }
    if (length > kMaxContent) {
        // Dropped as it comes, never held.
        const std::size_t here = buffer_.size() - bodyStart;
        // Content already here in full is erased at once. Otherwise, of 20,000,000 bytes with
        // 1,000 here, 19,999,000 remain to skip.
        if (here >= length) {
            buffer_.erase(0, bodyStart + static_cast<std::size_t>(length));
        } else {
            skipping_ = length - here;
            buffer_.clear();
        }
        out = "a message of " + std::to_string(length) + " bytes; at most " + std::to_string(kMaxContent) + " are read";
        return Status::kError;
    }
    // Nothing is consumed yet, so the header is read again on the next call.
    if (buffer_.size() - bodyStart < length) return Status::kNeedMore;
    out.assign(buffer_, bodyStart, static_cast<std::size_t>(length));
    buffer_.erase(0, bodyStart + static_cast<std::size_t>(length));
    return Status::kMessage;
}

std::string frame(std::string_view content) {
    std::string out = "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n";
    out.append(content);
    return out;
}

}  // namespace zorvi::lsp

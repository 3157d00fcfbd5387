// The base protocol's framing: "Content-Length: N\r\n\r\n" and N bytes of
// content. The reader takes bytes as they come and gives whole messages,
// with bounded memory whatever a client sends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvi::lsp {

class MessageReader {
public:
    // The largest content kept; a longer message is skipped and reported.
    static constexpr std::size_t kMaxContent = 16u << 20;
    // The longest header part kept before it is given up as malformed.
    static constexpr std::size_t kMaxHeader = 4096;

    enum class Status { kNeedMore, kMessage, kError };

    void feed(std::string_view bytes);
    // kMessage: `out` is the next content. kError: `out` says what was
    // wrong with the input dropped since; reading goes on after it.
    Status next(std::string& out);

private:
    std::string buffer_;
    unsigned long long skipping_ = 0;  // bytes of an over-long content still to drop
};

std::string frame(std::string_view content);

}  // namespace zorvi::lsp

/*
 * Writes one-line messages to the stream the caller passes in, and keeps no state between calls.
 * For option warnings, each word is first matched exactly, then as a joined value, and only a word
 * that fails both is reported. The suggestion comes from look-alike spelling first and from edit
 * distance second. The two file messages share one line format, the second reporter trying the
 * file again to obtain a reason before it hands over to the first.
 */
#include "cli_messages.h"

#include "edit_distance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace zorvi {

namespace {

const OptionSpec* find(const char* word, const OptionSpec* options, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (std::strcmp(word, options[i].name) == 0) return &options[i];
    return nullptr;
}

// Capitals, and a digit typed for the letter it looks like: "-0" is "-o",
// "-PT" is "-pt".
char folded(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '0') return 'o';
    if (c == '1') return 'l';
    return c;
}

// Both sides are folded, so an option that itself has a capital or digit can still match. With
// several matches, the earliest in `options` wins.
const OptionSpec* lookAlike(const char* word, const OptionSpec* options, std::size_t count) {
    const std::size_t length = std::strlen(word);
    for (std::size_t k = 0; k < count; ++k) {
        const char* name = options[k].name;
        // Folding maps one character to one character, so unequal lengths can't match; equal
        // lengths also keep name[i] inside the name below.
        if (std::strlen(name) != length) continue;
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i) same = folded(word[i]) == folded(name[i]);
        if (same) return &options[k];
    }
    return nullptr;
}

// "--max-steps=5": an option that takes its value in the same word.
bool joined(const char* word, const OptionSpec* options, std::size_t count) {
    const char* eq = std::strchr(word, '=');
    if (eq == nullptr) return false;
    // For "--max-steps=5" this is 11. The name must have exactly this length, or "--max=5" would
    // pass as a prefix of "--max-steps".
    const std::size_t length = static_cast<std::size_t>(eq - word);
    for (std::size_t k = 0; k < count; ++k)
        if (options[k].joinedValue && std::strlen(options[k].name) == length &&
            std::strncmp(word, options[k].name, length) == 0)
            return true;
    return false;
}

}  // namespace

int warnUnknownOptions(std::FILE* err, const char* program, int argc, const char* const* argv, int first,
                       const OptionSpec* options, std::size_t count, const char* severity, const char* suffix) {
    int unknown = 0;
    for (int i = first; i < argc; ++i) {
        const char* word = argv[i];
        if (word == nullptr || word[0] != '-') continue;
        if (const OptionSpec* o = find(word, options, count)) {
            // Skips the value even when it starts with "-": after a known "-o", the word "-x" is
            // not reported. If the option is the last word, the loop simply ends.
            if (o->takesValue) ++i;
            continue;
        }
        if (joined(word, options, count)) continue;
        ++unknown;
        const int length = static_cast<int>(std::strlen(word));
        // Tried before distance, because "-0" is one edit from "-o" but also one edit from "-x",
        // and that tie would give no suggestion.
        const OptionSpec* near = lookAlike(word, options, count);
        if (near == nullptr) {
            // The one nearest option, if one is nearer than all the others.
            int best = 3;
            // With best starting at 3, only distances 1 and 2 can set `near`. A tie noted at 3 has
            // no effect, since a nearer option clears it.
            bool tie = false;
            for (std::size_t k = 0; k < count; ++k) {
                if (!lengthsWithin(word, options[k].name, best)) continue;
                const int d = editDistance(word, options[k].name);
                // Rejects a match that costs as many edits as the word has characters: "-x" to
                // "-ab" is 2 edits for 2 characters.
                if (d >= length) continue;
                if (d < best) {
                    best = d;
                    near = &options[k];
                    tie = false;
                } else if (d == best) {
                    tie = true;
                }
            }
            if (tie) near = nullptr;
        }
        // A word of any length is named by its first 40 characters, a
        // control byte escaped so that it cannot break the line or act on
        // the terminal.
        std::fprintf(err, "%s: %s: unknown option `", program, severity);
        for (int k = 0; k < length && k < 40; ++k) {
            // Where char is signed, a byte from 0x80 up would be negative and pass the `< 0x20`
            // test, so UTF-8 text would be escaped.
            const unsigned char c = static_cast<unsigned char>(word[k]);
            if (c < 0x20 || c == 0x7F)
                std::fprintf(err, "\\x%02x", c);
            else
                std::fputc(c, err);
        }
        std::fprintf(err, "%s` is ignored", length > 40 ? "..." : "");
        if (near != nullptr) std::fprintf(err, "; did you mean `%s`?", near->name);
        std::fprintf(err, "%s\n", suffix);
    }
    return unknown;
}

void reportOpenFailure(std::FILE* err, const char* program, const char* file, int errnum) {
    std::fprintf(err, "%s: %s: %s\n", program, file, std::strerror(errnum));
}

void reportUnreadable(std::FILE* err, const char* program, const char* file) {
    // Without blocking: a FIFO with no writer is not waited for.
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int errnum = 0;
    if (fd < 0) {
        // Saved at once, since a later library call may overwrite errno.
        errnum = errno;
    } else {
        // Opening a directory read-only succeeds, so its type has to be checked to give a reason.
        // A FIFO that has a writer but no data yet makes read fail with EAGAIN, which is not
        // counted as an error; neither is end of file.
        struct stat info;
        char byte;
        if (::fstat(fd, &info) != 0)
            errnum = errno;
        else if (S_ISDIR(info.st_mode))
            errnum = EISDIR;
        else if (::read(fd, &byte, 1) < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            errnum = errno;
        ::close(fd);
    }
    // Zero means the second try found nothing wrong, so there is no system reason to print.
    if (errnum != 0)
        reportOpenFailure(err, program, file, errnum);
    else
        std::fprintf(err, "%s: %s: cannot be read\n", program, file);
}

}  // namespace zorvi

// A source with the cursor marked by "|" (no fixture uses the character
// otherwise): the text without the mark, and the mark's position.
#pragma once

#include <string>

#include "zorvi/language.h"

namespace languagetest {

struct Marked {
    std::string text;
    zorvi::language::Position at;
};

inline Marked marked(const std::string& source) {
    Marked m;
    int line = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '|') {
            m.at = {line, static_cast<int>(m.text.size() - lineStart)};
            continue;
        }
        m.text += source[i];
        if (source[i] == '\n') {
            ++line;
            lineStart = m.text.size();
        }
    }
    return m;
}

// The text a range covers.
inline std::string covered(const zorvi::language::Document& doc, const zorvi::language::Range& r) {
    return doc.text().substr(doc.offsetOf(r.start), doc.offsetOf(r.end) - doc.offsetOf(r.start));
}

}  // namespace languagetest

// How far apart two words are, for the "did you mean" of every program:
// the edits (insertions, deletions, substitutions, swaps of two neighbours)
// that turn one into the other. Header only, so that every front end that
// builds its own list of sources gets it with the header.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace zorvi {

// Long words are compared on their first 32 characters, which bounds the
// work on any input; no memory is allocated.
inline int editDistance(std::string_view a, std::string_view b) {
    constexpr std::size_t kCompared = 32;
    a = a.substr(0, std::min(a.size(), kCompared));
    b = b.substr(0, std::min(b.size(), kCompared));
    const std::size_t n = a.size(), m = b.size();
    // Three rows of the table are all a step needs: this one, the one
    // before it and, for a swap, the one before that.
    int rows[3][kCompared + 1];
    for (std::size_t j = 0; j <= m; ++j) rows[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        int* const d = rows[i % 3];
        const int* const up = rows[(i - 1) % 3];
        const int* const twoUp = rows[(i + 1) % 3];  // row i - 2
        d[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            int best = std::min(up[j], d[j - 1]) + 1;
            best = std::min(best, up[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, twoUp[j - 2] + 1);
            d[j] = best;
        }
    }
    return rows[n % 3][m];
}

// Whether the words can be at most `limit` edits apart: no nearer than the
// difference of their lengths. A cheap test before editDistance.
inline bool lengthsWithin(std::string_view a, std::string_view b, int limit) {
    const std::size_t n = a.size(), m = b.size();
    return (n > m ? n - m : m - n) <= static_cast<std::size_t>(limit);
}

}  // namespace zorvi

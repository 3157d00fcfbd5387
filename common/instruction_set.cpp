#include "instruction_set.h"

#include <algorithm>
#include <cstring>

namespace zorvi {

namespace {

bool textBefore(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

// The rows of one size sorted by template, for a binary search: the
// assembler looks up every instruction line of both passes.
struct TemplateIndex {
    const InstructionRow* rows[kInstructionCount] = {};
    std::size_t count = 0;

    explicit TemplateIndex(bool twoByte) {
        for (const InstructionRow& row : kInstructionRows)
            if ((row.code >= kFirstTwoByteCode) == twoByte) rows[count++] = &row;
        std::sort(rows, rows + count, [](const InstructionRow* a, const InstructionRow* b) {
            return textBefore(a->sourceTemplate, b->sourceTemplate);
        });
    }

    // Templates are unique within each size, so at most one row matches.
    int find(const char* text) const {
        const InstructionRow* const* end = rows + count;
        const InstructionRow* const* at = std::lower_bound(
            rows, end, text, [](const InstructionRow* row, const char* t) { return textBefore(row->sourceTemplate, t); });
        return at != end && std::strcmp((*at)->sourceTemplate, text) == 0 ? (*at)->code : -1;
    }
};

int lookupTemplate(const char* text, bool twoByte) {
    static const TemplateIndex oneByteIndex(false);
    static const TemplateIndex twoByteIndex(true);
    if (std::strcmp(text, "END") == 0) return kCodeEnd;
    return (twoByte ? twoByteIndex : oneByteIndex).find(text);
}

}  // namespace

int buscarCode1(const char* trozo1) { return lookupTemplate(trozo1, false); }

int buscarCode2(const char* trozo1) { return lookupTemplate(trozo1, true); }

}  // namespace zorvi

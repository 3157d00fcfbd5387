#include "instruction_set.h"

#include <cstring>

namespace zorvi {

namespace {

// Templates are unique within each size, so the first match is the only one.
int lookupTemplate(const char* text, bool twoByte) {
    if (std::strcmp(text, "END") == 0) return kCodeEnd;
    for (const InstructionRow& row : kInstructionRows) {
        if ((row.code >= kFirstTwoByteCode) != twoByte) continue;
        if (std::strcmp(row.sourceTemplate, text) == 0) return row.code;
    }
    return -1;
}

}  // namespace

int buscarCode1(const char* trozo1) { return lookupTemplate(trozo1, false); }

int buscarCode2(const char* trozo1) { return lookupTemplate(trozo1, true); }

}  // namespace zorvi

/*
 * Turns a failed check into one stderr line and a SIGABRT.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

void fuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

}  // namespace fuzzsupport

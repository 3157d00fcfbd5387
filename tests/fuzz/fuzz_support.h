// What the fuzz targets share. A target that finds something wrong calls
// fuzzFail, which aborts so that libFuzzer keeps the input.
#pragma once

namespace fuzzsupport {

// Reports the broken property on stderr and aborts.
[[noreturn]] void fuzzFail(const char* what);

}  // namespace fuzzsupport

// What the fuzz targets share: a private scratch directory for the files the
// programs insist on (the intermediate file, images, listings), and a few
// small file helpers. A target that finds something wrong calls fuzzFail,
// which aborts so that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// A directory made once per process under TMPDIR (or /tmp) and removed with
// its files when the process exits normally.
const std::string& scratchDir();
std::string scratchFile(const char* name);

void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size);
std::string readBytes(const std::string& path);

// Reports the broken property on stderr and aborts.
[[noreturn]] void fuzzFail(const char* what);

}  // namespace fuzzsupport

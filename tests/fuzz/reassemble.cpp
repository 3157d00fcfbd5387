/*
 * Calls the assembler with default options and copies the image byte for byte, zeros included,
 * into a string.
 */
#include "reassemble.h"

#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

std::string reassemble(const std::string& listing) {
    const zorvi::assembler::AssembleResult r = zorvi::assembler::assemble(listing, {});
    if (r.status != zorvi::exit_status::kOk) return std::string();
    return std::string(r.image.begin(), r.image.end());
}

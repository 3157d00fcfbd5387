/*
 * Walks the image twice from address 0: pass 0 collects the targets of calls and jumps, pass 1
 * writes the listing with comment lines before each targeted address it reaches. Pass 0 has to
 * come first, since a jump may point back to an address that pass 1 has already written. Both
 * passes work on the target table in DisassemblerState.
 */
#include "walk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli_messages.h"

namespace zorvi::disassembler {

namespace {

// A failure is remembered, not returned, so the walk goes on and the flag is tested after the file
// is closed.
void writeListing(DisassemblerState& st, const char* text) {
    if (std::fputs(text, st.pfasm) < 0) st.listingFailed = true;
}

void writeTargetLines(DisassemblerState& st, int a) {
    char line[32];
    std::snprintf(line, sizeof line, "/DIREC_%03d\n", a);
    // One line per jump: a target reached by three jumps gets three lines.
    for (int i = 0; i < st.nvariables; ++i) {
        if (st.variables[i].valor != a) continue;
        if (st.tipePrint == 1) std::fputs(line, st.out);
        writeListing(st, line);
    }
}

}  // namespace

int walkImage(DisassemblerState& st, int pass) {
    for (int a = 0; a < kImageSize;) {
        const WalkLine w = disassembleAt(st.codigo, a);
        if (pass == 0 && w.isJump && st.nvariables < kMaxTargets) {
            st.variables[st.nvariables].valor = w.operand;
            ++st.nvariables;
        }
        // Comes before the unknown-code test, so a targeted address still gets its lines when the
        // walk stops there.
        if (pass == 1) writeTargetLines(st, a);
        if (!w.known) {
            if (pass == 1) {
                std::fprintf(st.out, "ERROR codigo %03u no implementado en direccion %03u\n", unsigned{w.code},
                             static_cast<unsigned>(a));
            }
            return kPassStopped;
        }
        if (pass == 1) {
            std::memcpy(st.lineaE, w.console, sizeof st.lineaE);
            std::memcpy(st.lineaEe, w.source, sizeof st.lineaEe);
            if (st.tipePrint == 1) {
                std::fputs(st.lineaE, st.out);
                std::fputs("\n", st.out);
            }
            writeListing(st, st.lineaEe);
            writeListing(st, "\n");
        }
        if (w.stops) break;
        a = w.next;
    }
    return kPassDone;
}

void closeListing(DisassemblerState& st) {
    if (st.pfasm == nullptr) return;
    // Buffered text may be written out only here, so a full disk can first show up as a failed
    // close.
    if (std::fclose(st.pfasm) != 0) st.listingFailed = true;
    st.pfasm = nullptr;
}

int desensamblar(DisassemblerState& st, int pass) {
    if (pass == 0) {
        st.nvariables = 0;
        return walkImage(st, 0);
    }
    st.pfasm = std::fopen(st.fileOut, "w");
    if (st.pfasm == nullptr) {
        // Saved at once, because the fprintf below may change errno.
        const int reason = errno;
        std::fprintf(st.out, "ERROR abriendo fichero %s \n", st.fileOut);
        reportOpenFailure(stderr, "tralvo", st.fileOut, reason);
        return kPassFileFailed;
    }
    std::fputs("\n", st.out);
    // The file stays open on this path; the caller runs closeListing and then tests listingFailed.
    if (walkImage(st, 1) != kPassDone) return kPassStopped;

    writeListing(st, "        END\n\n");
    closeListing(st);
    if (st.listingFailed) {
        std::fprintf(st.out, "ERROR escribiendo fichero %s\n", st.fileOut);
        return kPassFileFailed;
    }
    std::fprintf(st.out, "Ensamblado en fichero %s\n", st.fileOut);
    return kPassDone;
}

}  // namespace zorvi::disassembler

// Test helpers for the assembler in process: a console that collects what a
// run prints, and intermediate-file text fed to the parser as its pf.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assembler_state.h"

// An AssemblerState whose console is an in-memory stream.
struct CapturedRun {
    zorvi::AssemblerState st;
    char* buffer = nullptr;
    std::size_t size = 0;

    CapturedRun() { st.out = open_memstream(&buffer, &size); }
    ~CapturedRun() {
        if (st.pf != nullptr) std::fclose(st.pf);
        std::fclose(st.out);
        std::free(buffer);
    }
    CapturedRun(const CapturedRun&) = delete;
    CapturedRun& operator=(const CapturedRun&) = delete;

    // Everything printed so far, or what was printed after console(mark)
    // returned a text of length mark.
    std::string console(std::size_t mark = 0) {
        std::fflush(st.out);
        return std::string(buffer, size).substr(mark);
    }

    // Makes `text` the open file pf (a private copy that the run may close).
    void feed(const std::string& text) {
        if (st.pf != nullptr) std::fclose(st.pf);
        st.pf = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), st.pf);
        std::rewind(st.pf);
    }

    std::string codigo(int from, int count) const {
        return std::string(reinterpret_cast<const char*>(st.codigo) + from, static_cast<std::size_t>(count));
    }
};

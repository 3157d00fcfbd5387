// Test helper for the assembler's parts in process: a fresh state whose
// console is read back as text, and intermediate text fed to the passes.
#pragma once

#include <string>

#include "assembler_state.h"

struct CapturedRun {
    zorvi::assembler::AssemblerState st;

    // Everything printed so far, or what was printed after console(mark)
    // returned a text of length mark.
    std::string console(std::size_t mark = 0) const { return st.out.substr(mark); }

    // Makes `text` the intermediate text that the passes read.
    void feed(const std::string& text) {
        st.pfasm = text;
        st.pf = zorvi::assembler::TextoEntrada{st.pfasm};
    }

    std::string codigo(int from, int count) const {
        return std::string(reinterpret_cast<const char*>(st.codigo) + from, static_cast<std::size_t>(count));
    }
};

// Test helpers: a simulator Output that collects everything into a string.
#pragma once

#include <string>

#include "output.h"

struct CapturedOutput {
    zorvi::simulator::Output out;
    std::string text;

    CapturedOutput() {
        out.drain = [](void* context, const char* bytes, std::size_t size) {
            static_cast<std::string*>(context)->append(bytes, size);
            return true;
        };
        out.context = &text;
    }
    // Everything written so far, buffered or delivered.
    const std::string& all() {
        zorvi::simulator::flushOutput(out);
        return text;
    }
};

// The page's links and exercises: texts in through the input buffer, JSON
// out at zw_json(). Not built yet: every call answers an error, so that the
// page can be wired to the answers' shape (web/README.md, "Module API").
#include <emscripten/emscripten.h>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kInputCapacity = 4u << 20;
char input[kInputCapacity];
std::string json;

int answer(const char* text) {
    json = text;
    return static_cast<int>(json.size());
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zw_input_buffer() { return input; }
EMSCRIPTEN_KEEPALIVE int zw_input_capacity() { return static_cast<int>(kInputCapacity); }
EMSCRIPTEN_KEEPALIVE const char* zw_json() { return json.c_str(); }

EMSCRIPTEN_KEEPALIVE int zw_link_decode(int) {
    return answer(R"({"ok":false,"error":"link decoding is not in this build yet","source":null,"exercise":null,"params":{}})");
}
EMSCRIPTEN_KEEPALIVE int zw_exercise_open(int) {
    return answer(R"({"ok":false,"error":"exercises are not in this build yet","name":"","statement":"","cases":[]})");
}
EMSCRIPTEN_KEEPALIVE int zw_exercise_check(int) {
    return answer(R"({"ok":false,"error":"checking is not in this build yet","assembled":false,"diagnostics":[],"score":0,"max_score":0,"cases":[]})");
}

}  // extern "C"

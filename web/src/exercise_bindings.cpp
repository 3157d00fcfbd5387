// The page's links and exercises: texts in through the input buffer (the
// program to check through the assembler's source buffer), JSON out at
// zw_json(). The work is in link_codec.cpp and exercise.cpp, which are
// built natively too.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "exercise.h"
#include "link_codec.h"

// The assembler's source buffer (assembler_bindings.cpp).
extern "C" char* zw_source_buffer();
extern "C" int zw_source_capacity();

namespace {

constexpr std::size_t kInputCapacity = zorvi::web::kMaxFragment;
char input[kInputCapacity];
std::string json;
zorvi::web::OpenedExercise current;  // the open exercise, when current.ok

int answer(std::string text) {
    json = std::move(text);
    return static_cast<int>(json.size());
}

// The first `length` bytes of `buffer`, or false when `length` is past it.
bool view(const char* buffer, std::size_t capacity, int length, std::string_view& out) {
    if (length < 0 || static_cast<std::size_t>(length) > capacity) return false;
    out = std::string_view(buffer, static_cast<std::size_t>(length));
    return true;
}

std::string pastBuffer(int length, std::size_t capacity) {
    return "the text is " + std::to_string(length) + " bytes long, more than the " + std::to_string(capacity) +
           " bytes of the buffer";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zw_input_buffer() { return input; }
EMSCRIPTEN_KEEPALIVE int zw_input_capacity() { return static_cast<int>(kInputCapacity); }
EMSCRIPTEN_KEEPALIVE const char* zw_json() { return json.c_str(); }

EMSCRIPTEN_KEEPALIVE int zw_link_decode(int length) {
    std::string_view fragment;
    if (!view(input, kInputCapacity, length, fragment)) {
        zorvi::web::Link link;
        link.error = pastBuffer(length, kInputCapacity);
        return answer(zorvi::web::linkJson(link));
    }
    return answer(zorvi::web::linkJson(zorvi::web::decodeLink(fragment, static_cast<std::size_t>(zw_source_capacity()))));
}

// The exercise open before stays open when this one does not open.
EMSCRIPTEN_KEEPALIVE int zw_exercise_open(int length) {
    std::string_view text;
    if (!view(input, kInputCapacity, length, text)) return answer(zorvi::web::errorJson(pastBuffer(length, kInputCapacity), false));
    zorvi::web::OpenedExercise opened = zorvi::web::openExercise(text);
    std::string reply = zorvi::web::openedJson(opened);
    if (opened.ok) current = std::move(opened);
    return answer(std::move(reply));
}

EMSCRIPTEN_KEEPALIVE int zw_exercise_check(int length) {
    const std::size_t capacity = static_cast<std::size_t>(zw_source_capacity());
    std::string_view source;
    if (!view(zw_source_buffer(), capacity, length, source)) return answer(zorvi::web::errorJson(pastBuffer(length, capacity), true));
    if (!current.ok) return answer(zorvi::web::errorJson("no exercise is open", true));
    return answer(zorvi::web::checkJson(current.exercise, source));
}

}  // extern "C"

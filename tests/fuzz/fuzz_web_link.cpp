// The page's link and exercise decoding on any bytes: a fragment, a
// base64url text or an exercise (bundle, cases file, link payload). Nothing
// may crash or fail to answer (the JSON writers throw, and so crash here,
// on text that is not UTF-8); what decodes encodes back to the same bytes;
// an exercise that opens opens again from its own students' copy with the
// same cases.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exercise.h"
#include "fuzz_support.h"
#include "link_codec.h"

using fuzzsupport::fuzzFail;
namespace web = zorvi::web;

namespace {

void expectRoundTrip(const std::string& bytes) {
    const web::Decoded again = web::decodeBase64Url(web::encodeBase64Url(bytes), bytes.size());
    if (!again.ok || again.bytes != bytes) fuzzFail("decoded bytes do not survive encoding and decoding");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const web::Decoded decoded = web::decodeBase64Url(text, 1u << 20);
    if (decoded.ok != decoded.error.empty()) fuzzFail("base64url: an answer with neither bytes nor a reason, or both");
    if (decoded.ok) expectRoundTrip(decoded.bytes);

    const web::Link link = web::decodeLink(text, 1u << 16);
    if (link.ok != link.error.empty()) fuzzFail("link: an answer with neither parts nor a reason, or both");
    if (link.source) {
        if (link.source->size() > (1u << 16)) fuzzFail("link: a source past its bound");
        if (!web::isUtf8(*link.source)) fuzzFail("link: a source that is not UTF-8");
        expectRoundTrip(*link.source);
    }
    if (web::linkJson(link).empty()) fuzzFail("link: no answer");

    const web::OpenedExercise opened = web::openExercise(text);
    if (web::openedJson(opened).empty()) fuzzFail("exercise: no answer");
    if (opened.ok) {
        if (opened.exercise.cases.empty()) fuzzFail("exercise: opened without a case");
        const web::OpenedExercise again = web::openExercise(opened.cases);
        if (!again.ok || again.exercise.cases.size() != opened.exercise.cases.size())
            fuzzFail("exercise: its students' copy does not open with the same cases");
    }
    return 0;
}

// The page's link decoder: base64url both ways, UTF-8, and fragments of
// key=value pairs, with every hostile input refused by a message.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "link_codec.h"

namespace {

using zorvi::web::decodeBase64Url;
using zorvi::web::decodeLink;
using zorvi::web::encodeBase64Url;

// The limit of 100 is far above what any row decodes to, so a failure here is about the text, not
// its size. The last rows pin the URL alphabet: '-' is 62 and '_' is 63, so "-_8" gives the bits
// 111110 111111 111100, which are the bytes FB FF and two spare bits.
TEST(Base64Url, DecodesTheStandardVectorsWithAndWithoutPadding) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"", ""},           {"Zg", "f"},          {"Zg==", "f"},          {"Zm8", "fo"},
        {"Zm8=", "fo"},     {"Zm9v", "foo"},      {"Zm9vYg", "foob"},     {"Zm9vYmE", "fooba"},
        {"Zm9vYmFy", "foobar"}, {"-_8", "\xFB\xFF"}, {"_w", "\xFF"},     {"IG5vcAo", " nop\n"},
    };
    for (const auto& c : cases) {
        const auto d = decodeBase64Url(c.text, 100);
        EXPECT_TRUE(d.ok) << c.text << ": " << d.error;
        EXPECT_EQ(d.bytes, c.bytes) << c.text;
    }
}

// Positions in the messages count from 1. "Zm9v====" has 8 characters, a multiple of 4, and is
// still refused because its last group is already full. A lone last character carries 6 bits, too
// few for a byte.
TEST(Base64Url, RefusesWhatIsNotBase64UrlWithItsReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"Zm9v+w", "not base64url at character 5"},  // the standard alphabet's + and / are not base64url
        {"Zm9v/w", "not base64url at character 5"},
        {"Z=g=", "not base64url at character 2"},    // padding only at the end
        {"Zm 9v", "not base64url at character 3"},
        {"Z", "its length leaves a single character in the last group"},
        {"Zm9vY", "its length leaves a single character in the last group"},
        {"Zg=", "the padding '=' does not complete the last group of 4 characters"},
        {"Zg===", "the padding '=' does not complete the last group of 4 characters"},
        {"Zm9v====", "the padding '=' does not complete the last group of 4 characters"},
        {"Zm9vYmFy", "it decodes to 6 bytes, more than 5"},
    };
    for (const auto& c : cases) {
        // With a limit of 5 bytes, only the last row goes over it: 8 characters make 6 bytes.
        const auto d = decodeBase64Url(c.text, 5);
        EXPECT_FALSE(d.ok) << c.text;
        EXPECT_EQ(d.error, c.error) << c.text;
    }
}

TEST(Base64Url, EveryByteSurvivesTheRoundTripAtEveryLength) {
    std::string all;
    // The string starts with a zero byte, so the prefixes below also check that nothing stops at a
    // terminator.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The lengths cover each remainder of 3, which decides the size of the last group: 255 leaves
    // 0, 1 and 256 leave 1, 2 leaves 2. Only the full 256 includes the byte FF, and it also meets
    // the decoder's limit exactly, so the limit itself must be accepted.
    for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
        const std::string bytes = all.substr(0, length);
        const std::string text = encodeBase64Url(bytes);
        // The allowed set has no '=', so this also holds the encoder to writing no padding.
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
        const auto d = decodeBase64Url(text, 256);
        ASSERT_TRUE(d.ok) << length;
        EXPECT_EQ(d.bytes, bytes) << length;
    }
}

TEST(Utf8, TellsUtf8FromWhatOnlyLooksLikeIt) {
    const struct {
        std::string text;
        bool utf8;
    } cases[] = {
        {"mov 5,r0", true},       {"\xE2\x82\xAC", true},        {"\xF0\x9F\x98\x80", true},
        {"\xC0\x80", false},      {"\xE0\x80\xAF", false},       // overlong
        {"\xED\xA0\x80", false},  {"\xF4\x90\x80\x80", false},   // a surrogate; past U+10FFFF
        {"\xE2\x82", false},      {"\x80", false},               {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(zorvi::web::isUtf8(c.text), c.utf8) << c.text;
}

TEST(Link, ReadsTheProgramTheExerciseAndEveryOtherKey) {
    // The keys src and exercise are decoded from base64url, while any other key lands in params
    // with its value as written.
    const auto link = decodeLink("#src=IG5vcAo&ports=leds.7seg.dec&exercise=Zm9v", 100);
    ASSERT_TRUE(link.ok) << link.error;
    EXPECT_EQ(link.source, " nop\n");
    EXPECT_EQ(link.exercise, "foo");
    // The size must be asserted, not just expected, because the next lines index the first
    // element.
    ASSERT_EQ(link.params.size(), 1u);
    EXPECT_EQ(link.params[0].first, "ports");
    EXPECT_EQ(link.params[0].second, "leds.7seg.dec");

    const auto json = nlohmann::json::parse(zorvi::web::linkJson(link));
    EXPECT_EQ(json["source"], " nop\n");
    EXPECT_EQ(json["params"]["ports"], "leds.7seg.dec");

    // Today's links: #src= alone, padded or not; an empty fragment holds nothing.
    EXPECT_EQ(decodeLink("#src=IG5vcAo=", 100).source, " nop\n");
    const auto empty = decodeLink("", 100);
    EXPECT_TRUE(empty.ok);
    // A missing src is an empty optional rather than an empty text, and linkJson carries the
    // difference on as null.
    EXPECT_FALSE(empty.source.has_value());
    EXPECT_TRUE(nlohmann::json::parse(zorvi::web::linkJson(empty))["source"].is_null());
}

TEST(Link, RefusesAHostileFragmentNamingWhatIsWrong) {
    std::string manyKeys;
    // This makes k0 to k32, 33 keys, one more than the 32 allowed. It also has no leading '#', so
    // the fragment is read without one too.
    for (int k = 0; k < 33; ++k) manyKeys += "k" + std::to_string(k) + "=1&";
    const struct {
        std::string fragment;
        const char* error;
    } cases[] = {
        {"#src=IG5vcAo&src=IG5vcAo", "src: given twice"},
        {"#src=!!", "src: not base64url at character 1"},
        {"#src=_w", "src: the decoded text is not UTF-8"},
        {"#src=Zm9vYmFyYmF6", "src: it decodes to 9 bytes, more than 8"},
        {"#exercise=Z", "exercise: its length leaves a single character in the last group"},
        {"#src", "\"src\" has no '='"},
        {"#=abc", "\"=abc\" has no key of 1 to 40 characters"},
        {"#s%72c=IG5vcAo", "the key \"s%72c\" has a character other than A-Z a-z 0-9 _ -"},
        {"#ports=a b", "ports: the value has a character that is not printable ASCII"},
        {"#ports=\x1b]0;x", "ports: the value has a character that is not printable ASCII"},
        {manyKeys, "more than 32 keys"},
        {"#src=" + std::string(zorvi::web::kMaxFragment, 'A'), "the link is 4194308 characters long, more than 4194304"},
    };
    for (const auto& c : cases) {
        // The limit of 8 counts decoded bytes: the 12 characters of "Zm9vYmFyYmF6" make 9. The
        // limit on the whole link is separate and leaves out the '#': "src=" and 4194304 letters
        // make the 4194308 of the message.
        const auto link = decodeLink(c.fragment, 8);
        // Only the first 40 characters are printed, since one row is over four million long.
        EXPECT_FALSE(link.ok) << c.fragment.substr(0, 40);
        EXPECT_EQ(link.error, c.error) << c.fragment.substr(0, 40);
        // The answer is JSON whatever the error quotes.
        EXPECT_FALSE(nlohmann::json::parse(zorvi::web::linkJson(link))["ok"].get<bool>());
    }
}

}  // namespace

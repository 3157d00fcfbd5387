// One self-contained page: the page's scripts, style sheet and icon written
// into it, the manifest dropped, the exercise embedded, and what would
// load from elsewhere refused.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "page_pack.h"

namespace {

using zorvi::web::packPage;

// A page as `make web` builds one, in small.
constexpr char kPage[] =
    "<!doctype html>\n<html><head>\n"
    "<link rel=\"icon\" href=\"icon.svg\" type=\"image/svg+xml\">\n"
    "<link rel=\"manifest\" href=\"manifest.webmanifest\">\n"
    "<link rel=\"stylesheet\" href=\"style.css\">\n"
    "</head><body>\n"
    "<script src=\"core.js\"></script>\n"
    "<script type=\"module\" src='app.js'></script>\n"
    "</body></html>\n";

// The style sheet and the module each hold a closing tag in their text, which would end their
// element early if copied as it is. The manifest has no entry, so a packer that asked for it would
// get an error from the reader.
const std::map<std::string, std::string> kFiles = {
    {"icon.svg", "<svg/>"},
    {"style.css", "body { color: red }\n/* </style> in a comment */"},
    {"core.js", "var core = 1;"},
    {"app.js", "const s = '</script><b>';"},
};

zorvi::web::ReadPageFile reader(const std::map<std::string, std::string>& files) {
    // The map is captured by value, so the reader stays usable after the argument is gone.
    return [files](const std::string& name, std::string& error) -> std::optional<std::string> {
        const auto it = files.find(name);
        if (it == files.end()) {
            // packPage puts this text after "cannot read" and the file's name, as the missing.js
            // row below expects.
            error = "No such file or directory";
            return std::nullopt;
        }
        return it->second;
    };
}

TEST(PagePack, WritesEveryFileIntoThePageAndEmbedsTheExercise) {
    const auto packed = packPage(kPage, "{\"name\":\"x\"}", reader(kFiles));
    ASSERT_TRUE(packed.ok) << packed.error;
    const std::string& html = packed.html;
    // One search covers both scripts, the one with double quotes around its address and the one
    // with single quotes.
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("manifest"), std::string::npos);
    // The backslash breaks up the closing tag for the HTML parser, which would otherwise end the
    // element inside the CSS comment.
    EXPECT_NE(html.find("<style>body { color: red }\n/* <\\/style> in a comment */</style>"), std::string::npos);
    // Only the address is replaced and the type stays. The data is standard base64, with a '+',
    // not the URL alphabet of the links.
    EXPECT_NE(html.find("<link rel=\"icon\" href=\"data:image/svg+xml;base64,PHN2Zy8+\" type=\"image/svg+xml\">"), std::string::npos);
    EXPECT_NE(html.find("<script>var core = 1;</script>"), std::string::npos);
    // Inside a JavaScript string the added backslash changes nothing: the escaped slash is still a
    // slash.
    EXPECT_NE(html.find("<script type=\"module\">const s = '<\\/script><b>';</script>"), std::string::npos);
    // The exercise stands in the head, before every script of the page.
    const std::size_t exercise = html.find("<script type=\"application/json\" id=\"zorvi-exercise\">{\"name\":\"x\"}</script>\n</head>");
    ASSERT_NE(exercise, std::string::npos);
    // The text "var core" marks the body of the page's first script.
    EXPECT_LT(exercise, html.find("var core"));
}

// Each page has one defect, and the names it uses are in kFiles except missing.js, so the message
// can only come from that defect. An address starting with two slashes counts as another host, not
// as a path.
TEST(PagePack, RefusesAPageThatCannotStandAlone) {
    const struct {
        std::string page;
        const char* error;
    } cases[] = {
        {"<head></head><script src=\"https://cdn.example/x.js\"></script>", "the page loads https://cdn.example/x.js, which is not a file beside it"},
        {"<head><link rel=\"stylesheet\" href=\"//cdn.example/x.css\"></head>", "the page loads //cdn.example/x.css, which is not a file beside it"},
        {"<head></head><script src=\"missing.js\"></script>", "cannot read missing.js: No such file or directory"},
        {"<head></head><script src=\"core.js\">", "the script core.js has no </script>"},
        {"<head><link rel=\"stylesheet\" href=\"style.css\"", "the page has a tag that does not end"},
        {"<body><script src=\"core.js\"></script></body>", "the page has no </head> to put the exercise before"},
    };
    for (const auto& c : cases) {
        const auto packed = packPage(c.page, "{}", reader(kFiles));
        EXPECT_FALSE(packed.ok) << c.page;
        EXPECT_EQ(packed.error, c.error) << c.page;
    }
}

}  // namespace

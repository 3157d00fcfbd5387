// One self-contained page from the built page and its files: every local
// script and style sheet written into the page, the icon as a data: URL,
// the manifest link dropped (a single file installs nothing), and an
// exercise bundle embedded for the page to open at load. Pure: the host
// hands in a function that reads the page's files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorvi::web {

// The id of the element that carries an embedded exercise:
// <script type="application/json" id="zorvi-exercise">BUNDLE</script>.
inline constexpr char kExerciseElementId[] = "zorvi-exercise";

// Reads a file the page names (a relative path as written in the page);
// nullopt when it cannot, with the reason in `error`.
using ReadPageFile = std::function<std::optional<std::string>(const std::string& name, std::string& error)>;

struct PackedPage {
    bool ok = false;
    std::string html;
    std::string error;
};

// `bundle` is bundleJson's text (no '<' in it).
PackedPage packPage(std::string_view html, std::string_view bundle, const ReadPageFile& read);

}  // namespace zorvi::web

/*
 * Builds the JSON text for one assembly in a single pass over its diagnostics, symbols and
 * listing. The listing's text is looked up by line number in `source`, which must therefore be the
 * text that `result` was assembled from.
 */
#include "report_json.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "line_text.h"

namespace zorvi::assembler {

using nlohmann::json;

namespace {

// An empty array with room for `n` elements.
json arrayOf(std::size_t n) {
    json a = json::array();
    // get_ref reaches the vector inside the json value, as json itself has no reserve; later
    // push_backs up to n then need no reallocation.
    a.get_ref<json::array_t&>().reserve(n);
    return a;
}

}  // namespace

// Every object is built member by member, each value moved in: nested
// initializer lists would build a two-element array per member and copy
// every level once more.
std::string reportJson(std::string_view fileName, std::string_view source, const AssembleResult& result,
                       const std::vector<Diagnostic>& diagnostics) {
    json report = json::object();
    report["file"] = std::string(fileName);
    json d = arrayOf(diagnostics.size());
    for (const Diagnostic& x : diagnostics) {
        json o = json::object();
        o["severity"] = x.severity == Severity::kError ? "error" : "warning";
        o["line"] = x.line;
        o["column"] = x.column;
        o["message"] = x.message;
        d.push_back(std::move(o));
    }
    report["diagnostics"] = std::move(d);
    json s = arrayOf(result.symbols.size());
    for (const Symbol& x : result.symbols) {
        json o = json::object();
        o["name"] = x.nombre;
        // The emptiness test comes first so that no character of an empty name is read; such a
        // name counts as a variable.
        o["kind"] = !x.nombre.empty() && x.nombre[0] == '#' ? "label" : "variable";
        o["value"] = x.valor;
        o["line"] = x.sourceLine;
        s.push_back(std::move(o));
    }
    report["symbols"] = std::move(s);
    json l = arrayOf(result.listing.size());
    const zorvi::LineIndex lines(source);
    for (const ListingEntry& x : result.listing) {
        json bytes = arrayOf(static_cast<std::size_t>(x.size > 0 ? x.size : 0));
        // Bytes past the end of the image are left out: an instruction of size 2 at the last
        // address lists one byte.
        for (int i = 0; i < x.size && x.address + i < static_cast<int>(result.image.size()); ++i)
            bytes.push_back(result.image[static_cast<std::size_t>(x.address + i)]);
        json o = json::object();
        o["address"] = x.address;
        o["bytes"] = std::move(bytes);
        o["line"] = x.sourceLine;
        o["text"] = std::string(lines.line(source, x.sourceLine));
        l.push_back(std::move(o));
    }
    report["listing"] = std::move(l);
    // The default error handler would throw on bytes that are not UTF-8, which a source line may
    // hold. Keys come out in alphabetical order, not in the order they were set.
    return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace zorvi::assembler

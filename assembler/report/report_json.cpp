#include "report_json.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "line_text.h"

namespace zorvi::assembler {

// Objects that keep their members in the order written, each object one
// array of members: the members are written in alphabetical order, the order
// the report has always had, and an object costs one allocation where a map
// costs one for every member.
using Json = nlohmann::ordered_json;

namespace {

// An empty array with room for `n` elements.
Json arrayOf(std::size_t n) {
    Json a = Json::array();
    a.get_ref<Json::array_t&>().reserve(n);
    return a;
}

// An empty object with room for `n` members.
Json objectOf(std::size_t n) {
    Json o = Json::object();
    o.get_ref<Json::object_t&>().reserve(n);
    return o;
}

}  // namespace

// Every object is built member by member, each value moved in: nested
// initializer lists would build a two-element array per member and copy
// every level once more.
std::string reportJson(std::string_view fileName, std::string_view source, const AssembleResult& result,
                       const std::vector<Diagnostic>& diagnostics) {
    Json d = arrayOf(diagnostics.size());
    for (const Diagnostic& x : diagnostics) {
        Json o = objectOf(4);
        o["column"] = x.column;
        o["line"] = x.line;
        o["message"] = x.message;
        o["severity"] = x.severity == Severity::kError ? "error" : "warning";
        d.push_back(std::move(o));
    }
    Json l = arrayOf(result.listing.size());
    const zorvi::LineIndex lines(source);
    for (const ListingEntry& x : result.listing) {
        Json bytes = arrayOf(static_cast<std::size_t>(x.size > 0 ? x.size : 0));
        for (int i = 0; i < x.size && x.address + i < static_cast<int>(result.image.size()); ++i)
            bytes.push_back(result.image[static_cast<std::size_t>(x.address + i)]);
        Json o = objectOf(4);
        o["address"] = x.address;
        o["bytes"] = std::move(bytes);
        o["line"] = x.sourceLine;
        o["text"] = std::string(lines.line(source, x.sourceLine));
        l.push_back(std::move(o));
    }
    Json s = arrayOf(result.symbols.size());
    for (const Symbol& x : result.symbols) {
        Json o = objectOf(4);
        o["kind"] = !x.nombre.empty() && x.nombre[0] == '#' ? "label" : "variable";
        o["line"] = x.sourceLine;
        o["name"] = x.nombre;
        o["value"] = x.valor;
        s.push_back(std::move(o));
    }
    Json report = objectOf(4);
    report["diagnostics"] = std::move(d);
    report["file"] = std::string(fileName);
    report["listing"] = std::move(l);
    report["symbols"] = std::move(s);
    std::string text = report.dump(2, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    return text;
}

}  // namespace zorvi::assembler

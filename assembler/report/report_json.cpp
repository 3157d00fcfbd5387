#include "report_json.h"

#include <nlohmann/json.hpp>

#include "line_text.h"

namespace zorvi::assembler {

using nlohmann::json;

std::string reportJson(std::string_view fileName, std::string_view source, const AssembleResult& result,
                       const std::vector<Diagnostic>& diagnostics) {
    json report = json::object();
    report["file"] = std::string(fileName);
    json& d = report["diagnostics"] = json::array();
    for (const Diagnostic& x : diagnostics)
        d.push_back({{"severity", x.severity == Severity::kError ? "error" : "warning"},
                     {"line", x.line},
                     {"column", x.column},
                     {"message", x.message}});
    json& s = report["symbols"] = json::array();
    for (const Symbol& x : result.symbols)
        s.push_back({{"name", x.nombre},
                     {"kind", !x.nombre.empty() && x.nombre[0] == '#' ? "label" : "variable"},
                     {"value", x.valor},
                     {"line", x.sourceLine}});
    json& l = report["listing"] = json::array();
    const zorvi::LineIndex lines(source);
    for (const ListingEntry& x : result.listing) {
        json bytes = json::array();
        for (int i = 0; i < x.size && x.address + i < static_cast<int>(result.image.size()); ++i)
            bytes.push_back(result.image[static_cast<std::size_t>(x.address + i)]);
        l.push_back({{"address", x.address},
                     {"bytes", bytes},
                     {"line", x.sourceLine},
                     {"text", std::string(lines.line(source, x.sourceLine))}});
    }
    return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace zorvi::assembler

// The JSON state of zorvi --state held against its documentation
// (docs/state-json.md): the same keys, each of the documented type and in
// its documented range, for every end of a run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "run_program.h"

namespace {

struct Documented {
    std::string type;    // string, integer, object or array
    std::string values;  // "A to B", "N entries", "A or more", quoted strings, or empty
    bool coverageOnly;   // written only with --coverage
};

// The rows of the documentation's table: | `key` | type | values | meaning |
std::map<std::string, Documented> documentedKeys() {
    std::istringstream doc(testsupport::readFile(ZORVI_DOCS_DIR "/state-json.md"));
    // Only lines whose first cell is in backticks match, which passes over prose and the table's
    // separator. The lazy groups leave the padding in front of the next bar out of the cell.
    const std::regex row(R"(^\| `([^`]+)` \| (\w+) \| *([^|]*?) *\| *([^|]*?) *\|)");
    std::map<std::string, Documented> keys;
    for (std::string line; std::getline(doc, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            keys[m[1]] = {m[2], m[3], m[4].str().rfind("with `--coverage` only", 0) == 0};
    }
    return keys;
}

// A fraction, a boolean or null comes back under the library's own type name, which is none of the
// documented types, so the comparison in checkValue fails and shows it.
std::string typeOf(const nlohmann::json& value) {
    if (value.is_string()) return "string";
    if (value.is_number_integer()) return "integer";
    if (value.is_object()) return "object";
    if (value.is_array()) return "array";
    return value.type_name();
}

// Every value by its documented key: "registers.R0", "ports[]", "writes[].step".
void walk(const nlohmann::json& value, const std::string& key, std::multimap<std::string, nlohmann::json>& into) {
    // The container is recorded as well as its contents, so "registers" needs a row of its own
    // beside "registers.R0". The root has an empty key and is left out.
    if (!key.empty()) into.emplace(key, value);
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) walk(*it, key.empty() ? it.key() : key + "." + it.key(), into);
    } else if (value.is_array()) {
        // All items share one key, which is why the result is a multimap. An empty array yields no
        // "[]" key at all.
        for (const nlohmann::json& item : value) walk(item, key + "[]", into);
    }
}

// The form of the values cell selects the check; a cell in none of these forms leaves only the
// type checked, except for strings.
void checkValue(const std::string& key, const Documented& doc, const nlohmann::json& value) {
    SCOPED_TRACE(key + " = " + value.dump().substr(0, 60));
    // A wrong type ends this check at once, before get() could throw on it.
    ASSERT_EQ(typeOf(value), doc.type);
    std::smatch m;
    if (std::regex_search(doc.values, m, std::regex(R"(^(\d+) to (\d+))"))) {
        EXPECT_GE(value.get<long long>(), std::stoll(m[1]));
        EXPECT_LE(value.get<long long>(), std::stoll(m[2]));
    } else if (std::regex_search(doc.values, m, std::regex(R"(^(\d+) or more)"))) {
        // For an array the bound applies to the number of entries, otherwise to the value itself.
        if (doc.type == "array") {
            EXPECT_GE(value.size(), std::stoull(m[1]));
        } else {
            EXPECT_GE(value.get<long long>(), std::stoll(m[1]));
        }
    } else if (std::regex_search(doc.values, m, std::regex(R"(^(\d+) entries)"))) {
        EXPECT_EQ(value.size(), std::stoull(m[1]));
    } else if (doc.type == "string") {
        // The quotes are part of the search, so "sto" is not accepted where "stop" is listed.
        EXPECT_NE(doc.values.find("\"" + value.get<std::string>() + "\""), std::string::npos);
    }
}

std::string image(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// Runs each image with and without --coverage and compares keys first, then values. The "limit"
// image writes port 3 and jumps back to 0, so only its step limit ends it.
TEST(StateSchema, EveryKeyAsDocumentedForEveryEnd) {
    const std::map<std::string, Documented> documented = documentedKeys();
    ASSERT_GE(documented.size(), 20u) << "the table of docs/state-json.md was not found";
    testsupport::TempDir dir;
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> options;
        const char* end;
    } rows[] = {
        // MOV 5,R0; OUT R0,(0); DEC R0; JNZ 2; STOP, after ENABLE I and E.
        {"stop", image({164, 166, 208, 5, 206, 0, 180, 195, 4, 170}), {}, "stop"},
        {"unimplemented", image({208, 200, 206, 9, 221, 7}), {"--input", "2=1"}, "unimplemented"},
        {"limit", image({206, 3, 193, 0}), {"--max-steps", "7"}, "limit"},
    };
    for (const Row& row : rows)
    for (const bool coverage : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + (coverage ? " --coverage" : ""));
        testsupport::writeFile(dir.file(row.name), row.bytes);
        std::vector<std::string> args{dir.file(row.name), "--quiet", "--state", dir.file("state.json")};
        args.insert(args.end(), row.options.begin(), row.options.end());
        if (coverage) args.push_back("--coverage");
        testsupport::runProgram(ZORVI_BIN, args);
        const nlohmann::json state = nlohmann::json::parse(testsupport::readFile(dir.file("state.json")));
        EXPECT_EQ(state["end"], row.end);
        // With no write logged, the keys below "writes[]" would be absent and the comparison of
        // the sets would fail for a misleading reason.
        ASSERT_FALSE(state["writes"].empty()) << "every row writes a port";
        std::multimap<std::string, nlohmann::json> values;
        walk(state, "", values);
        std::set<std::string> written, listed;
        for (const auto& [key, value] : values) written.insert(key);
        for (const auto& [key, doc] : documented)
            if (coverage || !doc.coverageOnly) listed.insert(key);
        // Equality works in both directions: a key without a row fails, and so does a row without
        // a key. Rows for --coverage only must be absent in a run without it.
        EXPECT_EQ(written, listed);
        for (const auto& [key, value] : values) {
            // A key without a row has already failed the comparison above, so it is passed over
            // here.
            const auto doc = documented.find(key);
            if (doc != documented.end()) checkValue(key, doc->second, value);
        }
    }
}

}  // namespace

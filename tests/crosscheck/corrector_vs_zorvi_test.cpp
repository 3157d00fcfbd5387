// zorviCorrector and `zorvi --quiet --no-wait --max-steps N --state -` run
// the same image from the same presets and inputs; they must agree on the
// steps, the end and everything the machine is left with. A step is an
// instruction cycle, the last one included: the cycle that meets STOP or a
// code that is no instruction counts as one. Each program of the table
// also carries the end and the steps that this definition gives it, so
// that both programs are held to the definition and not only to each
// other.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"

using nlohmann::json;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using Bytes = std::vector<int>;

struct Presets {
    std::vector<std::pair<std::string, int>> registers;  // R0 to R3, SP
    std::vector<std::pair<int, int>> ports;
    std::vector<std::pair<int, Bytes>> memory;  // first address, bytes
    std::vector<std::pair<int, Bytes>> inputs;  // port, the values IN reads
};

struct Write {
    int step, port, value;
};

struct Program {
    const char* name;
    Bytes image;  // the file as written: shorter or longer than 256 bytes too
    Presets presets;
    int maxSteps;
    const char* end;  // what the definition of a step gives
    int steps;
    std::optional<std::vector<Write>> writes;  // every write with its cycle, where the row is about them
};

// gtest names a failing row by its name.
void PrintTo(const Program& p, std::ostream* os) { *os << '"' << p.name << '"'; }

Bytes imageOf256(Bytes code, int at255) {
    code.resize(256, 0);
    code[255] = at255;
    return code;
}

const std::vector<Program>& programs() {
    static const std::vector<Program> table = {
        {"STOP at once", {170}, {}, 10, "stop", 1, std::vector<Write>{}},
        // MOV 9,R0; code 184.
        {"a one-byte code that is no instruction", {208, 9, 184}, {}, 10, "unimplemented", 2, std::nullopt},
        // JMP 255; at 255 the two-byte code 221 with its operand from address 0.
        {"a two-byte code that is no instruction at address 255",
         {193, 255},
         {{}, {}, {{255, {221}}}, {}},
         10,
         "unimplemented",
         2,
         std::nullopt},
        // INC R0; OUT 1; JMP 0 for ever: the 98th cycle is an OUT.
        {"a runaway loop ends at the limit, writing on its last cycle", {176, 206, 1, 193, 0}, {}, 98, "limit", 98,
         std::nullopt},
        // WAIT 250; NOP; STOP: the STOP is the 3rd cycle.
        {"STOP exactly on the last cycle allowed", {220, 250, 169, 170}, {}, 3, "stop", 3, std::nullopt},
        {"one cycle short of STOP", {220, 250, 169, 170}, {}, 2, "limit", 2, std::nullopt},
        // NOP; code 184 as the 2nd cycle.
        {"a code that is no instruction on the last cycle allowed", {169, 184}, {}, 2, "unimplemented", 2,
         std::nullopt},
        // IN 3; OUT 0; MOV 3,R1; IN (R1),R0; OUT 0; IN 3 (the list is used
        // up); OUT 0; MOV 42,R0; OUT 3; IN 3 (the program's own write);
        // OUT 0; IN 4 (a preset port); OUT 0; IN 5 (0: Z); STOP.
        {"IN reads the inputs, then what the port holds",
         {205, 3, 206, 0, 209, 3, 174, 206, 0, 205, 3, 206, 0, 208, 42, 206, 3, 205, 3, 206, 0, 205, 4, 206, 0, 205, 5,
          170},
         {{}, {{4, 77}}, {}, {{3, {4, 5}}, {5, {0}}}},
         100,
         "stop",
         15,
         std::vector<Write>{{2, 0, 4}, {5, 0, 5}, {7, 0, 5}, {9, 3, 42}, {11, 0, 42}, {13, 0, 77}}},
        // OUT 0; OUT 9; OUT 10 (no port); OUT R0,(R1) (port 9 again, the
        // same value); MOV 200,R1; OUT R0,(R1) (no port); INC R0; OUT 2;
        // PUSH R3; ENABLE I; CMP 3; STOP.
        {"port writes, presets of every register and a port",
         {206, 0, 206, 9, 206, 10, 175, 209, 200, 175, 176, 206, 2, 131, 164, 207, 3, 170},
         {{{"R0", 7}, {"R1", 9}, {"R2", 200}, {"R3", 4}, {"SP", 100}}, {{2, 5}, {8, 1}}, {{150, {1, 2, 3}}}, {}},
         100,
         "stop",
         12,
         std::vector<Write>{{1, 0, 7}, {2, 9, 7}, {4, 9, 7}, {8, 2, 8}}},
        // MOV (255),R0; STOP: the image's byte 255 is never loaded.
        {"the image's last byte is not loaded", imageOf256({212, 255, 170}, 99), {}, 10, "stop", 2, std::nullopt},
        {"an image longer than 256 bytes", [] {
             Bytes b = imageOf256({212, 255, 170}, 99);
             b.insert(b.end(), {208, 1, 170});
             return b;
         }(),
         {}, 10, "stop", 2, std::nullopt},
        // The presets go over the image: MOV 7,R0; STOP.
        {"memory presets over the image", {170, 170, 170}, {{}, {}, {{0, {208, 7, 170}}}, {}}, 10, "stop", 2,
         std::nullopt},
        {"an empty image runs on its zeros", {}, {}, 300, "limit", 300, std::nullopt},
    };
    return table;
}

std::string listOf(const Bytes& values, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? separator : "") + std::to_string(values[i]);
    return text;
}

std::vector<std::string> zorviPresetArgs(const Presets& p) {
    std::vector<std::string> args;
    for (const auto& [r, v] : p.registers) args.insert(args.end(), {"--reg", r + "=" + std::to_string(v)});
    for (const auto& [port, v] : p.ports) args.insert(args.end(), {"--port", std::to_string(port) + "=" + std::to_string(v)});
    for (const auto& [a, bytes] : p.memory) args.insert(args.end(), {"--mem", std::to_string(a) + "=" + listOf(bytes, ",")});
    for (const auto& [port, values] : p.inputs)
        args.insert(args.end(), {"--input", std::to_string(port) + "=" + listOf(values, ",")});
    return args;
}

std::string tomlPresets(const Presets& p) {
    std::string text;
    auto table = [&](const char* key, const std::vector<std::string>& entries) {
        if (entries.empty()) return;
        text += std::string(key) + " = { ";
        for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? ", " : "") + entries[i];
        text += " }\n";
    };
    std::vector<std::string> e;
    for (const auto& [r, v] : p.registers) e.push_back(r + " = " + std::to_string(v));
    table("registers", e);
    e.clear();
    for (const auto& [port, v] : p.ports) e.push_back(std::to_string(port) + " = " + std::to_string(v));
    table("ports", e);
    e.clear();
    for (const auto& [a, bytes] : p.memory) e.push_back(std::to_string(a) + " = [" + listOf(bytes, ", ") + "]");
    table("memory", e);
    e.clear();
    for (const auto& [port, values] : p.inputs) e.push_back(std::to_string(port) + " = [" + listOf(values, ", ") + "]");
    table("inputs", e);
    return text;
}

// Everything zorvi's final state says, as the expectations of a case.
std::string tomlExpectations(const json& state) {
    const json& r = state["registers"];
    std::string text = "end = \"" + state["end"].get<std::string>() + "\"\n";
    text += "registers = { R0 = " + r["R0"].dump() + ", R1 = " + r["R1"].dump() + ", R2 = " + r["R2"].dump() +
            ", R3 = " + r["R3"].dump() + ", PC = " + r["PC"].dump() + ", SP = " + r["SP"].dump() + " }\n";
    const json& f = state["flags"];
    text += "flags = { S = " + f["S"].dump() + ", Z = " + f["Z"].dump() + ", C = " + f["C"].dump() + " }\n";
    text += "rsi = " + state["rsi"].dump() + "\n";
    std::string ports, writes;
    for (int p = 0; p < 10; ++p) {
        ports += (p ? ", " : "") + std::to_string(p) + " = " + state["ports"][p].dump();
        Bytes values;
        for (const json& w : state["writes"])
            if (w["port"] == p) values.push_back(w["value"].get<int>());
        writes += (p ? ", " : "") + std::to_string(p) + " = [" + listOf(values, ", ") + "]";
    }
    text += "ports = { " + ports + " }\n";
    text += "writes = { " + writes + " }\n";
    text += "memory = { 0 = [" + listOf(state["memory"].get<Bytes>(), ", ") + "] }\n";
    text += "max_steps = " + state["steps"].dump() + "\n";
    return text;
}

// zorvi's final state for a run of `image` (a file in `dir`).
json zorviState(const TempDir& dir, const std::string& image, const Presets& presets, int maxSteps) {
    std::vector<std::string> args = {image, "--quiet", "--no-wait", "--max-steps", std::to_string(maxSteps)};
    for (const std::string& a : zorviPresetArgs(presets)) args.push_back(a);
    args.insert(args.end(), {"--state", "-"});
    const RunResult z = runIn(dir, ZORVI_BIN, args);
    // The state is the last line.
    std::string line = z.out.empty() ? "" : z.out.substr(0, z.out.size() - 1);
    line = line.substr(line.rfind('\n') + 1);
    const json state = json::parse(line, nullptr, false);
    if (state.is_discarded() || !state.contains("end")) {
        ADD_FAILURE() << "zorvi printed no state:\n" << z.out << z.err;
        return json::object();
    }
    const std::string end = state["end"];
    EXPECT_EQ(z.status, end == "stop" ? 0 : end == "unimplemented" ? 1 : 2) << z.out;
    return state;
}

// zorviCorrector grades `submission` (a file in `dir`, image or source) on
// two cases: one expects everything zorvi left, the other another end, so
// that its report says how the run ended and after how many steps.
void expectCorrectorAgrees(const TempDir& dir, const std::string& submission, const Presets& p, int maxSteps,
                           const json& state) {
    const std::string end = state["end"];
    const std::string presets = tomlPresets(p);
    const std::string limit = "max_steps = " + std::to_string(maxSteps) + "\n";
    const std::string otherEnd = end == "stop" ? "limit" : "stop";
    writeFile(dir.file("cases.toml"), "[[case]]\nname = \"all of it\"\n" + limit + presets + "[case.expect]\n" +
                                          tomlExpectations(state) + "\n[[case]]\nname = \"the end\"\n" + limit +
                                          presets + "[case.expect]\nend = \"" + otherEnd + "\"\n");
    const RunResult c = runIn(dir, ZORVI_CORRECTOR_BIN, {"cases.toml", submission, "--results", "results.json"});
    EXPECT_EQ(c.status, 1) << c.out << c.err;
    const json results = json::parse(readFile(dir.file("results.json")));
    ASSERT_EQ(results["tests"].size(), 2u) << results.dump();
    EXPECT_EQ(results["tests"][0]["status"].get<std::string>(), "passed")
        << "zorvi left:\n" << state.dump() << "\nzorviCorrector says:\n" << results["tests"][0]["output"].get<std::string>();

    const std::string endReport = results["tests"][1]["output"];
    std::smatch m;
    // The case's Markdown lists each failed expectation as an item.
    ASSERT_TRUE(std::regex_search(endReport, m,
                                  std::regex("^- end: expected " + otherEnd + ", came (\\w+) \\(.* after (\\d+) steps?\\)\n")))
        << endReport;
    EXPECT_EQ(m[1].str(), end) << endReport;
    EXPECT_EQ(m[2].str(), state["steps"].dump()) << endReport;
}

class CorrectorAgreesWithZorvi : public testing::TestWithParam<Program> {};

TEST_P(CorrectorAgreesWithZorvi, OnStepsEndAndTheFinalMachine) {
    const Program& prog = GetParam();
    TempDir dir;
    std::string image;
    for (int b : prog.image) image += static_cast<char>(b);
    writeFile(dir.file("prog.bin"), image);
    const json state = zorviState(dir, "prog.bin", prog.presets, prog.maxSteps);
    ASSERT_FALSE(state.empty());

    // zorvi against the definition of a step.
    EXPECT_EQ(state["end"], prog.end);
    EXPECT_EQ(state["steps"], prog.steps);
    if (prog.writes) {
        std::vector<std::array<int, 3>> came, expected;
        for (const json& w : state["writes"]) came.push_back({w["step"], w["port"], w["value"]});
        for (const Write& w : *prog.writes) expected.push_back({w.step, w.port, w.value});
        EXPECT_EQ(came, expected) << "writes as (step, port, value)";
    }
    expectCorrectorAgrees(dir, "prog.bin", prog.presets, prog.maxSteps, state);
}

std::string caseName(const testing::TestParamInfo<Program>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, CorrectorAgreesWithZorvi, testing::ValuesIn(programs()), caseName);

// Every example as a submission's source, which zorviCorrector assembles in
// memory, against zorvi on the image zorviEnsamblador writes: the memory
// they end with holds the code too, so the images must be the same.
std::vector<std::string> exampleSources() {
    std::vector<std::string> sources;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ZORVI_EXAMPLES_DIR))
        if (e.is_regular_file() && e.path().extension() == ".asm") sources.push_back(e.path().string());
    std::sort(sources.begin(), sources.end());
    return sources;
}

class CorrectorAgreesWithZorviOnExamples : public testing::TestWithParam<std::string> {};

TEST_P(CorrectorAgreesWithZorviOnExamples, FromTheSource) {
    TempDir dir;
    const RunResult a = runIn(dir, ZORVI_ASM_BIN, {GetParam(), "-o", "prog.bin"});
    ASSERT_EQ(a.status, 0) << a.out;
    // The same presets for every example: the exercise's solutions find a
    // table of three bytes at R1 and its length on port 3.
    const Presets presets{{{"R1", 200}}, {}, {{200, {4, 5, 6}}}, {{3, {3}}}};
    const json state = zorviState(dir, "prog.bin", presets, 2000);
    ASSERT_FALSE(state.empty());
    expectCorrectorAgrees(dir, GetParam(), presets, 2000, state);
}

std::string exampleName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(std::string(ZORVI_EXAMPLES_DIR).size() + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, CorrectorAgreesWithZorviOnExamples, testing::ValuesIn(exampleSources()), exampleName);

}  // namespace

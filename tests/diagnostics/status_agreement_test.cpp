// The diagnostics say what the passes say: on every fixture, every example
// and a few thousand generated sources, an error exactly when the run fails,
// and an error of their own (not the stand-in of a line the checks missed)
// on the line where the passes stopped.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "run_program.h"
#include "zorvi/assembler.h"
#include "zorvi/exit_status.h"

namespace {

namespace fs = std::filesystem;
using zorvi::assembler::AssembleOptions;
using zorvi::assembler::AssembleResult;
using zorvi::assembler::DiagnoseOptions;
using zorvi::assembler::diagnose;
using zorvi::assembler::hasErrors;

void expectAgreement(const std::string& source) {
    const AssembleResult core = zorvi::assembler::assemble(source, AssembleOptions{});
    EXPECT_EQ(hasErrors(core.diagnostics), core.status == zorvi::exit_status::kAssemblyError);
    bool onErrorLine = core.errorSourceLine == 0;
    for (const auto& d : core.diagnostics) {
        EXPECT_NE(d.message.rfind("the assembler rejects this line", 0), 0u) << "the checks missed the line";
        onErrorLine = onErrorLine || (d.severity == zorvi::assembler::Severity::kError && d.line == core.errorSourceLine);
    }
    EXPECT_TRUE(onErrorLine) << "no error on line " << core.errorSourceLine;
    // diagnose() alone reads the source as the whole run does.
    DiagnoseOptions seed;
    seed.seedErrorLine = core.errorLine;
    const auto alone = diagnose(source, seed);
    ASSERT_EQ(alone.size(), core.diagnostics.size());
    for (std::size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(alone[i].message, core.diagnostics[i].message);
}

TEST(DiagnosticsMatchStatus, EveryFixtureAndExample) {
    std::vector<std::string> paths;
    for (const char* dir : {"diagnostics", "assembler", "disassembler"})
        for (const fs::directory_entry& e : fs::directory_iterator(testsupport::fixturePath(dir)))
            if (e.path().extension() == ".asm") paths.push_back(e.path().string());
    for (const fs::directory_entry& e : fs::directory_iterator(ZORVI_EXAMPLES_DIR))
        if (e.path().extension() == ".asm") paths.push_back(e.path().string());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        expectAgreement(testsupport::readFile(path));
    }
}

// Found by fuzz_diagnostics: a line too long for the label mark leaves
// "END" right before a "#"; the first pass ends there, the second pass looks
// the name up first and fails on it.
TEST(DiagnosticsMatchStatus, EndRightBeforeAnUndefinedLabel) {
    const std::string source = "        stop\n        end" + std::string(88, '#') + "\n";
    expectAgreement(source);
    const AssembleResult core = zorvi::assembler::assemble(source, AssembleOptions{});
    EXPECT_EQ(core.errorSourceLine, 2);
}

// Sources of a few dozen lines drawn from the pieces students write and
// the mistakes they make: every kind of line, operands of every kind,
// undefined and twice-defined names, long lines, tabs, CR LF, stray bytes.
std::string generatedSource(std::mt19937& random) {
    static const std::vector<std::string> mnemonics = {
        "mov", "inc", "dec", "jmp", "jnz", "jz", "call", "ret", "stop", "nop", "and", "or", "xor", "cmp", "add",
        "sub", "push", "pop", "rl", "rr", "in", "out", "wait", "end", "move", "halt", "clear", "inv", "enable", "n"};
    static const std::vector<std::string> operands = {
        "r0", "r1", "r2", "r3", "r4", "(r0)", "(r1)", "(r1+)", "(r2+)", "5", "300", "0", "255", "$a", "$ab", "$x",
        "$limit", "#loop", "#lopp", "#end_", "(200)", "($a)", "(#loop)", "-5", "0x10", "'a'", "pc", "sp", "i",
        "e", "n", "loop", "", "1234567890123456789012345678901234567890"};
    static const std::vector<std::string> definitions = {"$a", "$ab", "$x", "$limit", "$verylongname1", "$b"};
    static const std::vector<std::string> labels = {"#loop", "#lopp", "#end_", "#start", "#verylonglabel1"};
    static const std::vector<std::string> indents = {" ", "  ", "\t", "\t\t", "", "   "};
    static const std::vector<std::string> separators = {",", " , ", ", ", " "};
    static const std::vector<std::string> odd = {"; x", "loop:", "XNOP", "  mov 5,r0 ; c", std::string("\0ab", 3),
                                                 "  \xe9mov 5,r0", "  mov\t5,\tr0", "#here inc r0"};
    auto pick = [&random](const std::vector<std::string>& v) -> const std::string& {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random)];
    };
    auto chance = [&random](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    auto instruction = [&]() {
        std::string s = pick(indents) + pick(mnemonics);
        const int count = std::uniform_int_distribution<int>(0, 3)(random);
        const std::string& sep = pick(separators);
        for (int i = 0; i < count; ++i) s += (i == 0 ? " " : sep) + pick(operands);
        return s;
    };
    std::string source;
    const int lines = std::uniform_int_distribution<int>(1, 30)(random);
    for (int l = 0; l < lines; ++l) {
        const double c = std::uniform_real_distribution<double>(0, 1)(random);
        std::string line;
        if (c < 0.45) line = instruction();
        else if (c < 0.6) line = pick(definitions) + pick({"", " 5", " -3", " 300", " 1000", " x"});
        else if (c < 0.72) line = pick(labels) + pick({"", " inc r0", "  ", " / c"});
        else if (c < 0.8) line = "/ comment " + std::string(std::uniform_int_distribution<int>(0, 200)(random), 'y');
        else if (c < 0.85) line = "";
        else if (c < 0.9) line = instruction() + " / " + std::string(std::uniform_int_distribution<int>(0, 110)(random), 'z') +
                                 pick({"", " inc r0", "  nop", "x"});
        else if (c < 0.95) line = " " + pick(chance(0.5) ? labels : definitions) + pick({"", " 5"});
        else line = pick(odd);
        if (chance(0.1)) line += "\r";
        source += line;
        if (l + 1 < lines || chance(0.8)) source += "\n";
    }
    return source;
}

TEST(DiagnosticsMatchStatus, GeneratedSources) {
    std::mt19937 random(12);
    for (int i = 0; i < 3000; ++i) {
        const std::string source = generatedSource(random);
        SCOPED_TRACE(source);
        expectAgreement(source);
        if (HasFailure()) break;
    }
}

}  // namespace

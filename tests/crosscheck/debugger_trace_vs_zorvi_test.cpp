// zorviDepurador's `trace on` over a whole `continue` prints, byte for
// byte, what zorvi prints for the same run after its start text: every
// example program (assembled by zorviEnsamblador, and given to the debugger
// both as that image and as its source), a few images of the ends the
// examples do not reach, and a run from presets and inputs. The debugger's
// own lines come after the trace, and its run ends where zorvi's does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "run_program.h"

using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::endsWith;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Every run is cut at this many steps, on both sides; one example never
// stops and meets it.
constexpr int kLimit = 2000;

struct TraceRun {
    std::string name;
    std::string source;                        // a source file, or "" for `image`
    std::string image;                         // the image, when there is no source
    std::vector<std::string> zorviPresets;     // zorvi's options
    std::string debuggerCommands;              // the same machine set up at the debugger's prompt
};

// gtest names a failing run by its name.
void PrintTo(const TraceRun& run, std::ostream* os) { *os << '"' << run.name << '"'; }

std::vector<TraceRun> runs() {
    std::vector<TraceRun> list;
    std::vector<std::string> sources;
    const std::string examples = ZORVI_EXAMPLES_DIR;
    for (const auto& e : std::filesystem::recursive_directory_iterator(examples))
        if (e.is_regular_file() && e.path().extension() == ".asm") sources.push_back(e.path().string());
    std::sort(sources.begin(), sources.end());
    for (const std::string& s : sources) list.push_back({s.substr(examples.size() + 1), s, "", {}, ""});
    list.push_back({"STOP at once", "", std::string(1, '\xaa'), {}, ""});
    // MOV 9,R0; NOP; code 184.
    list.push_back({"a code that is no instruction", "", std::string("\xd0\x09\xa9\xb8"), {}, ""});
    // JMP 255, where a preset puts the two-byte code 221.
    list.push_back({"a two-byte code that is no instruction at 255", "", std::string("\xc1\xff"), {"--mem", "255=221"},
                    "set mem 255 221\n"});
    list.push_back({"sum of a table from presets and an input", examples + "/exercises/sum_table/solution.asm", "",
                    {"--reg", "R1=200", "--mem", "200=4,5,6", "--input", "3=3"},
                    "set R1 200\nset mem 200 4 5 6\ninput 3 3\n"});
    return list;
}

std::string limitLine(int n) { return "\n----STEP LIMIT " + std::to_string(n) + " REACHED----\n"; }

// What the debugger printed for `continue`, up to its own first line.
std::string debuggerTrace(const std::string& out) {
    const std::string marker = "(zdb) continue\n";
    const std::size_t from = out.find(marker);
    if (from == std::string::npos) return "no continue in:\n" + out;
    const std::string rest = out.substr(from + marker.size());
    std::size_t to = std::string::npos;
    for (const char* own : {"Program stopped: ", "Code ", "Step limit: "}) {
        if (rest.compare(0, std::char_traits<char>::length(own), own) == 0) to = 0;
        const std::size_t at = rest.find(std::string("\n") + own);
        if (at != std::string::npos) to = std::min(to, at + 1);
    }
    return rest.substr(0, to);
}

class DebuggerTraceIsZorvis : public testing::TestWithParam<TraceRun> {};

TEST_P(DebuggerTraceIsZorvis, OverAWholeContinue) {
    const TraceRun& run = GetParam();
    TempDir dir;
    if (!run.source.empty()) {
        const RunResult a = runIn(dir, ZORVI_ASM_BIN, {run.source, "-o", "prog.bin"});
        ASSERT_EQ(a.status, 0) << a.out;
        ASSERT_EQ(readFile(dir.file("prog.bin")).size(), 256u) << a.out;
    } else {
        writeFile(dir.file("prog.bin"), run.image);
    }

    // zorvi's start text is what it prints for a run of no steps, less the
    // limit line.
    std::vector<std::string> args = {"prog.bin", "--no-wait", "--max-steps", "0"};
    args.insert(args.end(), run.zorviPresets.begin(), run.zorviPresets.end());
    const RunResult none = runIn(dir, ZORVI_BIN, args);
    ASSERT_EQ(none.status, 2);
    ASSERT_TRUE(endsWith(none.out, limitLine(0))) << none.out;
    const std::string start = none.out.substr(0, none.out.size() - limitLine(0).size());

    args[3] = std::to_string(kLimit);
    const RunResult z = runIn(dir, ZORVI_BIN, args);
    ASSERT_TRUE(z.status == 0 || z.status == 1 || z.status == 2) << z.status;
    ASSERT_EQ(z.out.compare(0, start.size(), start), 0) << "the start text differs with a limit";
    std::string expected = z.out.substr(start.size());
    if (z.status == 2) {
        ASSERT_TRUE(endsWith(expected, limitLine(kLimit)));
        expected.resize(expected.size() - limitLine(kLimit).size());
    }
    // At a code that is no instruction zorvi's last text, "ERROR ejecucion",
    // ends no line; the debugger ends it before its own lines.
    if (!expected.empty() && expected.back() != '\n') expected += '\n';

    std::vector<std::string> forms = {"prog.bin"};
    if (!run.source.empty()) forms.push_back(run.source);
    for (const std::string& form : forms) {
        RunOptions d;
        d.input = run.debuggerCommands + "trace on\ncontinue\nquit\n";
        const RunResult r = runIn(dir, ZORVI_DEBUGGER_BIN, {"--max-steps", std::to_string(kLimit), form}, d);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string trace = debuggerTrace(r.out);
        EXPECT_EQ(trace.size(), expected.size()) << form;
        if (trace != expected) {
            const auto diff = std::mismatch(trace.begin(), trace.end(), expected.begin(), expected.end());
            const std::size_t at = static_cast<std::size_t>(diff.first - trace.begin());
            const std::size_t from = at < 200 ? 0 : at - 200;
            ADD_FAILURE() << form << ": the traces part at byte " << at << "\nzorviDepurador:\n"
                          << trace.substr(from, 400) << "\nzorvi:\n" << expected.substr(from, 400);
        }
        // The debugger's run ended as zorvi's did.
        const std::string after = r.out.substr(r.out.find("(zdb) continue\n") + 15 + trace.size());
        const char* reason = z.status == 0 ? "Program stopped: " : z.status == 1 ? "Code " : "Step limit: ";
        EXPECT_EQ(after.compare(0, std::char_traits<char>::length(reason), reason), 0) << form << ":\n" << after;
    }
}

std::string runName(const testing::TestParamInfo<TraceRun>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Runs, DebuggerTraceIsZorvis, testing::ValuesIn(runs()), runName);

}  // namespace

// zorviEnsamblador's diagnostics end to end: what it prints on standard
// error for every fixture, -w and --werror, the JSON file, the words about
// its command line, and colour on a terminal only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::writeFile;

// Path of the assembler under test, from a macro that must be defined when this file is compiled.
// The piped runs of assembleIn and the terminal run of stderrOnTerminal both start it.
const std::string kAsm = ZORVI_ASM_BIN;

// Runs the assembler with the temporary directory as its working directory, so a bare name in
// `args` is found there and the expected messages can start with that same bare name. NO_COLOR is
// taken out of the environment, so the setting of whoever runs the tests cannot decide a result.
RunResult assembleIn(const TempDir& dir, const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir.path();
    options.unsetEnv = {"NO_COLOR"};
    return testsupport::runProgram(kAsm, args, options);
}

TEST(DiagnosticsProgram, EveryFixtureOnStandardError) {
    // Each .asm file in the fixture directory needs an .err file of the same stem beside it that
    // holds the exact standard error. A new pair is picked up without a change here. The directory
    // order is unspecified, so no fixture may depend on another; each gets a directory of its own.
    for (const fs::directory_entry& e : fs::directory_iterator(testsupport::fixturePath("diagnostics"))) {
        if (e.path().extension() != ".asm") continue;
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        TempDir dir;
        // The source is copied under its bare name because messages repeat the name given on the
        // command line; the fixture's full path would differ from one machine to the next.
        writeFile(dir.file(name), readFile(e.path().string()));
        const RunResult r = assembleIn(dir, {name});
        // replace_extension changes the path it is called on, so it works on a copy of the entry's
        // path.
        const std::string expected = readFile(fs::path(e.path()).replace_extension(".err").string());
        EXPECT_EQ(r.err, expected);
        // The status is the assembler's own: 1 exactly when there is an error.
        EXPECT_EQ(r.status, expected.find(": error: ") != std::string::npos ? 1 : 0);
    }
}

// Two warnings and no error: `#start` is defined but no line refers to it, and 300 is above 255,
// so its low byte 300 - 256 = 44 is assembled. The tests below rely on both the number and the
// order of these warnings.
const std::string kWarnedSource =
    "#start\n"
    "        mov 300,r0\n"
    "        stop\n"
    "        end\n";

TEST(DiagnosticsProgram, NoWarningsAndWarningsAsErrors) {
    const std::string unused = "prog.asm:1:1: warning: label `#START` is never used\n#start\n^\n";
    // Columns count from 1: eight spaces, `mov` and one space fill columns 1 to 12, so 300 starts
    // at column 13 and the caret line has 12 spaces before its mark.
    const std::string byte = "prog.asm:2:13: warning: 300 does not fit in a byte: the byte 44 (300 modulo 256) is "
                             "assembled\n        mov 300,r0\n            ^\n";
    struct Row {
        std::vector<std::string> options;
        int status;
        std::string err;
    };
    // The same two diagnostics as above with only the severity word changed and `[--werror]` added
    // to the message; positions, echoed lines and carets stay as they were.
    const std::string asErrors =
        "prog.asm:1:1: error: label `#START` is never used [--werror]\n#start\n^\n"
        "prog.asm:2:13: error: 300 does not fit in a byte: the byte 44 (300 modulo 256) is assembled [--werror]\n"
        "        mov 300,r0\n            ^\n";
    // The last row fixes which option wins: with both given, -w drops the warnings before --werror
    // can turn them into errors, so the status stays 0 even though -w comes second.
    const std::vector<Row> rows = {
        {{}, 0, unused + byte},
        {{"-w"}, 0, ""},
        {{"--werror"}, 1, asErrors},
        {{"--werror", "-w"}, 0, ""},
    };
    // Filled by the first row, which has no options, and compared with the console output of each
    // later row.
    std::string plainOut;
    for (const Row& row : rows) {
        TempDir dir;
        writeFile(dir.file("prog.asm"), kWarnedSource);
        std::vector<std::string> args{"prog.asm"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const RunResult r = assembleIn(dir, args);
        SCOPED_TRACE(args.size() > 1 ? args[1] : "no option");
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err, row.err);
        // The console and the image are the same in every run.
        if (plainOut.empty()) plainOut = r.out;
        EXPECT_EQ(r.out, plainOut);
        // The length 4 is given because the last byte is zero; without it the string would end
        // after three bytes. The bytes are 208 and 44 for `mov 300,r0`, 170 for `stop`, then the
        // zero that follows the program.
        EXPECT_EQ(readFile(dir.file("file.bin")).substr(0, 4), std::string("\xd0\x2c\xaa\x00", 4));
    }
}

TEST(DiagnosticsProgram, ErrorsKeepTheirStatusUnderTheOptions) {
    // A real error is untouched by either option: -w does not hide it, and --werror adds no
    // `[--werror]` mark, since that mark belongs to warnings that were raised to errors.
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"-w"}, {"--werror"}}) {
        TempDir dir;
        writeFile(dir.file("prog.asm"), "        movx 5,r0\n        stop\n        end\n");
        std::vector<std::string> args{"prog.asm"};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult r = assembleIn(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "prog.asm:1:9: error: unknown instruction `MOVX`; did you mean `MOV N,R0`?\n"
                         "        movx 5,r0\n        ^\n");
    }
}

// "--max-errors N" bounds what standard error shows; the status, the
// console, the files and the JSON file still count every error.
TEST(DiagnosticsProgram, MaxErrors) {
    // Three lines that each fail on their own at column 2, after the single leading space, so the
    // limit has something to cut. The fourth line is correct and adds no message.
    const std::string source = " movx\n movy\n movz\n stop\n";
    // Builds the expected text for one bad line. The message shows the name in capitals while the
    // echoed source is lower case, so `word` must be MOV plus one capital letter: adding 32 turns
    // 'X' (88) into 'x' (120), which gives ` movx`.
    auto error = [](int line, const char* word) {
        return "prog.asm:" + std::to_string(line) + ":2: error: unknown instruction `" + word +
               "`; did you mean `MOV`?\n mov" +
               static_cast<char>(word[3] + 32) + "\n ^\n";
    };
    const std::string all = error(1, "MOVX") + error(2, "MOVY") + error(3, "MOVZ");
    struct Row {
        std::vector<std::string> options;
        std::string err;
    };
    // With a limit of 1 the first error is shown and the note counts the other 3 - 1 = 2. A limit
    // of 0 means no limit. A value that is not a number falls back to 100, which three errors do
    // not reach, and its warning comes before the diagnostics of the source.
    const std::vector<Row> rows = {
        {{}, all},
        {{"--max-errors", "1"}, error(1, "MOVX") + "prog.asm: note: 2 more errors not shown\n"},
        {{"--max-errors", "0"}, all},
        {{"--max-errors", "x"},
         "zorviEnsamblador: warning: `--max-errors` needs a count (0 for all); 100 are shown\n" + all},
    };
    std::string firstOut;
    for (const Row& row : rows) {
        // back() on an empty vector is undefined, so the row without options is handled apart.
        SCOPED_TRACE(row.options.empty() ? "" : row.options.back());
        TempDir dir;
        writeFile(dir.file("prog.asm"), source);
        std::vector<std::string> args{"prog.asm", "--json", "r.json"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const RunResult r = assembleIn(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, row.err);
        if (firstOut.empty()) firstOut = r.out;
        EXPECT_EQ(r.out, firstOut);
        // Three entries in each row: the limit does not shorten the report, and the warning about
        // `x` as a count is not entered among the source's diagnostics.
        EXPECT_EQ(nlohmann::json::parse(readFile(dir.file("r.json")))["diagnostics"].size(), 3u);
    }
}

TEST(DiagnosticsProgram, JsonReport) {
    TempDir dir;
    // The lines end in CR LF on purpose. The report must show no carriage return in its "text"
    // values, and the line and column numbers must be the same as with plain line feeds.
    writeFile(dir.file("prog.asm"),
              "/ count down\r\n"
              "$COUNT 3\r\n"
              "#loop\r\n"
              "        mov $COUNT,r0\r\n"
              "        dec r0\r\n"
              "        jnz #lopp\r\n"
              "#unused\r\n"
              "        stop\r\n"
              "        end\r\n");
    const RunResult r = assembleIn(dir, {"prog.asm", "--json", "out.json"});
    EXPECT_EQ(r.status, 1);
    const nlohmann::json got = nlohmann::json::parse(readFile(dir.file("out.json")));
    const nlohmann::json expected = nlohmann::json::parse(R"({
      "file": "prog.asm",
      "diagnostics": [
        {"severity": "error", "line": 6, "column": 13,
         "message": "undefined label `#LOPP`; did you mean `#LOOP`?"},
        {"severity": "warning", "line": 7, "column": 1, "message": "label `#UNUSED` is never used"}
      ],
      "symbols": [
        {"name": "$COUNT", "kind": "variable", "value": 3, "line": 2},
        {"name": "#LOOP", "kind": "label", "value": 0, "line": 3},
        {"name": "#UNUSED", "kind": "label", "value": 5, "line": 7}
      ],
      "listing": [
        {"address": 0, "bytes": [208, 3], "line": 4, "text": "        mov $COUNT,r0"},
        {"address": 2, "bytes": [180], "line": 5, "text": "        dec r0"}
      ]
    })");
    // Whole documents are compared, so an extra or missing key fails as well. The order of keys in
    // an object does not matter, but the order of entries in an array does. On failure the report
    // is printed with an indent of 2.
    EXPECT_EQ(got, expected) << got.dump(2);
}

TEST(DiagnosticsProgram, JsonOfAGoodRunListsEveryInstruction) {
    TempDir dir;
    writeFile(dir.file("prog.asm"), "#loop\n        inc r0\n        jmp #loop\n        stop\n        end\n");
    const RunResult r = assembleIn(dir, {"prog.asm", "-o", "p.bin", "--json", "p.json", "-pt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const nlohmann::json got = nlohmann::json::parse(readFile(dir.file("p.json")));
    // A run without diagnostics must still write the key, as an empty array and not as null.
    EXPECT_EQ(got["diagnostics"], nlohmann::json::array());
    // `jmp` holds the address of #loop, 0, as its second byte and so fills addresses 1 and 2,
    // which puts `stop` at 3. The label line and `end` produce no bytes and have no entry.
    EXPECT_EQ(got["listing"], nlohmann::json::parse(R"([
        {"address": 0, "bytes": [176], "line": 2, "text": "        inc r0"},
        {"address": 1, "bytes": [193, 0], "line": 3, "text": "        jmp #loop"},
        {"address": 3, "bytes": [170], "line": 4, "text": "        stop"}])"));
}

TEST(DiagnosticsProgram, JsonThatCannotBeWritten) {
    TempDir dir;
    writeFile(dir.file("prog.asm"), "        stop\n        end\n");
    // This run without --json supplies the console output that the next run is compared with.
    const RunResult plain = assembleIn(dir, {"prog.asm"});
    const RunResult r = assembleIn(dir, {"prog.asm", "--json", "no/such/dir/r.json"});
    // 255 sets a file that cannot be written apart from the 1 of an error in the source.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "zorviEnsamblador: no/such/dir/r.json: No such file or directory\n");
    EXPECT_EQ(r.out, plain.out);
    EXPECT_TRUE(testsupport::fileExists(dir.file("file.bin")));
}

TEST(DiagnosticsProgram, WordsAboutTheCommandLine) {
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    // Each row starts with the source name and has at least one more word, because the failure
    // message below reads args[1]. A suggestion is not made for each near miss: `-pl` is one
    // letter away from `-pt`, `-pp` and `-pb` alike and gets none.
    const std::vector<Row> rows = {
        {{"prog.asm", "-0", "x.bin"}, "zorviEnsamblador: warning: unknown option `-0` is ignored; did you mean `-o`?\n"},
        {{"prog.asm", "--werrror"},
         "zorviEnsamblador: warning: unknown option `--werrror` is ignored; did you mean `--werror`?\n"},
        {{"prog.asm", "-x"}, "zorviEnsamblador: warning: unknown option `-x` is ignored\n"},
        {{"prog.asm", "-PT"}, "zorviEnsamblador: warning: unknown option `-PT` is ignored; did you mean `-pt`?\n"},
        {{"prog.asm", "-pl"}, "zorviEnsamblador: warning: unknown option `-pl` is ignored\n"},
        // Values of options are no options, whatever they look like.
        {{"prog.asm", "-o", "-x.bin", "--json", "-r.json"}, ""},
        {{"prog.asm", "--json"}, "zorviEnsamblador: warning: `--json` needs a file name; no JSON file is written\n"},
        {{"prog.asm", "-pt", "-pp", "-pb", "-w", "--werror"}, ""},
        // A control byte in a word is shown escaped, and cannot break the line.
        {{"prog.asm", "-pt\n"}, "zorviEnsamblador: warning: unknown option `-pt\\x0a` is ignored; did you mean `-pt`?\n"},
        {{"prog.asm", "-\x1b[2J"}, "zorviEnsamblador: warning: unknown option `-\\x1b[2J` is ignored\n"},
        // -w drops the words about the command line, as it drops the source's warnings.
        {{"prog.asm", "-w", "-x", "--json"}, ""},
    };
    for (const Row& row : rows) {
        TempDir dir;
        // This source causes no diagnostics, so whatever appears on standard error is about the
        // command line.
        writeFile(dir.file("prog.asm"), "        stop\n        end\n");
        const RunResult r = assembleIn(dir, row.args);
        EXPECT_EQ(r.err, row.err) << row.args[1];
        EXPECT_EQ(r.status, 0);
    }
}

// Under --werror the words about the command line are errors: status 1.
TEST(DiagnosticsProgram, WordsAboutTheCommandLineUnderWerror) {
    TempDir dir;
    writeFile(dir.file("prog.asm"), "        stop\n        end\n");
    // `-x` stands before --werror and is still reported as an error, so the option covers the
    // whole command line whatever its position.
    const RunResult r = assembleIn(dir, {"prog.asm", "-x", "--werror", "--max-errors"});
    EXPECT_EQ(r.err, "zorviEnsamblador: error: unknown option `-x` is ignored [--werror]\n"
                     "zorviEnsamblador: error: `--max-errors` needs a count (0 for all); 100 are shown [--werror]\n");
    EXPECT_EQ(r.status, 1);
    // Unlike a refused output name, these errors change the status but do not keep the image from
    // being written.
    EXPECT_TRUE(testsupport::fileExists(dir.file("file.bin")));
}

// An output named as the source, or two outputs named alike, are refused
// before anything is written, with a line on standard error that says why.
TEST(DiagnosticsProgram, OutputsThatWouldReplaceAnother) {
    struct Row {
        std::string source;  // the file written first, under this name
        std::vector<std::string> args;
        std::string err;
        bool consoleRefusal;  // the console's own "ERROR fichero de entrada y salida iguales"
    };
    // The first three rows put the source itself at risk, and there the console prints its refusal
    // too. The last two are clashes between outputs and are reported on standard error only.
    // `./prog.asm` and `prog.asm` must be recognised as one file, so comparing the names as text
    // would not be enough.
    const std::vector<Row> rows = {
        {"debug.asm", {"./debug.asm"},
         "zorviEnsamblador: ./debug.asm: the source is debug.asm, which the run writes; copy it under another name to "
         "assemble it\n",
         true},
        {"prog.asm", {"prog.asm", "-o", "prog.asm"},
         "zorviEnsamblador: prog.asm: the source is also named by -o, which would write over it; nothing is written\n",
         true},
        {"prog.asm", {"prog.asm", "--json", "./prog.asm"},
         "zorviEnsamblador: prog.asm: the source is also named by --json, which would write over it; nothing is "
         "written\n",
         true},
        {"prog.asm", {"prog.asm", "--json", "file.bin"},
         "zorviEnsamblador: --json file.bin: that is the name of the image, which the run writes; nothing is written\n",
         false},
        {"prog.asm", {"prog.asm", "--json", "debug.asm"},
         "zorviEnsamblador: --json debug.asm: that is the name of debug.asm, which the run writes; nothing is "
         "written\n",
         false},
    };
    const std::string source = "        stop\n        end\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        TempDir dir;
        writeFile(dir.file(row.source), source);
        const RunResult r = assembleIn(dir, row.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, row.err);
        // Compares two booleans, so the console line must be present in the rows that expect it
        // and absent in the others.
        EXPECT_EQ(r.out.find("ERROR fichero de entrada y salida iguales") != std::string::npos, row.consoleRefusal);
        EXPECT_EQ(readFile(dir.file(row.source)), source);
        EXPECT_FALSE(testsupport::fileExists(dir.file("file.bin")));
        // In the first row debug.asm is the source and has to survive; in the others it would be
        // an output, so its presence would mean that the run had started writing.
        if (row.source != "debug.asm") {
            EXPECT_FALSE(testsupport::fileExists(dir.file("debug.asm")));
        }
    }
}

// Standard error on a terminal (a pseudo-terminal here), standard output
// to /dev/null; with NO_COLOR set, or empty, no colour.
std::string stderrOnTerminal(const TempDir& dir, const char* noColor) {
    int master = -1, slave = -1;
    // The returned text matches no expected output, so the caller's comparison fails and shows
    // this reason.
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        // The child leaves through _exit, which skips the exit handlers and the stdio buffers it
        // inherited from the test process; exit could print buffered test output a second time.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        // Only standard error stays on the terminal, so colour has to be decided from that stream
        // and not from standard output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        // Three cases: null removes the variable, whatever the tester's environment holds, while
        // "" and "1" both set it.
        if (noColor != nullptr)
            ::setenv("NO_COLOR", noColor, 1);
        else
            ::unsetenv("NO_COLOR");
        ::execl(kAsm.c_str(), kAsm.c_str(), "prog.asm", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(slave);
    // The parent's copy of the slave side has to be closed before the loop below: while any copy
    // is open, read() on the master waits for more and never reports the end.
    std::string text;
    char buffer[4096];
    ssize_t n;
    // A pseudo-terminal reports EIO once the program has closed its side.
    while ((n = ::read(master, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    // The child is waited for only after its output has been read to the end. Waiting first could
    // hang, with the program blocked on a full terminal buffer.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // By default a terminal turns each "\n" it is given into "\r\n"; the carriage returns are
    // dropped so the text compares with what a pipe delivers.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TEST(DiagnosticsProgram, ColourOnlyOnATerminalWithoutNoColor) {
    TempDir dir;
    writeFile(dir.file("prog.asm"), "        movx 5,r0\n");
    // Position and message are bold (1), the severity is bold red (1;31), the caret bold green
    // (1;32), and each coloured piece ends with a reset (0). The echoed source line has no colour.
    // With the escape sequences taken out, this is exactly the plain text below.
    EXPECT_EQ(stderrOnTerminal(dir, nullptr),
              "\033[1mprog.asm:1:9:\033[0m \033[1;31merror:\033[0m \033[1munknown instruction `MOVX`; did you mean "
              "`MOV N,R0`?\033[0m\n        movx 5,r0\n        \033[1;32m^\033[0m\n");
    const std::string plain = "prog.asm:1:9: error: unknown instruction `MOVX`; did you mean `MOV N,R0`?\n"
                              "        movx 5,r0\n        ^\n";
    EXPECT_EQ(stderrOnTerminal(dir, "1"), plain);
    EXPECT_EQ(stderrOnTerminal(dir, ""), plain);
    // Not a terminal: no colour either.
    EXPECT_EQ(assembleIn(dir, {"prog.asm"}).err, plain);
}

}  // namespace

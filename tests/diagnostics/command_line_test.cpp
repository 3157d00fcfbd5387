// The words of zorvi and tralvo (and zorviEnsamblador) about their command
// lines on standard error: a word that begins with "-" and is no option is
// named, with the nearest option; a file that cannot be opened is named
// with the reason. Standard output, the files and the status stay as they
// are without the word.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli_messages.h"
#include "run_program.h"

namespace {

using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::writeFile;

// Runs the built programs in temporary directories and compares their standard error word for word
// with the expected text. For unknown options a second run, in a directory of its own and without
// the unknown words, must give the same output, status and files. For files that cannot be opened
// the status and a line on standard output are checked as well. The last test calls
// warnUnknownOptions directly, with a small option table and a stream in memory, to pin down when
// a nearest option is offered.
struct Row {
    std::string program;
    std::vector<std::string> args;  // after the input file
    std::string err;
};

TEST(CommandLineWords, UnknownOptionsAreNamedAndNothingElseChanges) {
    const std::string zorvi = ZORVI_BIN, tralvo = ZORVI_DISASM_BIN;
    // The trace below reads args[0], so a row needs at least one argument. A word that is the
    // value of an option is not judged even if it starts with a dash, such as `-5` after `-t` or
    // `-x.asm` after `-o`.
    const std::vector<Row> rows = {
        {zorvi, {"-x"}, "zorvi: warning: unknown option `-x` is ignored\n"},
        {zorvi, {"-P1"}, "zorvi: warning: unknown option `-P1` is ignored; did you mean `-p1`?\n"},
        {zorvi, {"-p3"}, "zorvi: warning: unknown option `-p3` is ignored\n"},
        {zorvi, {"--max-step", "100"},
         "zorvi: warning: unknown option `--max-step` is ignored; did you mean `--max-steps`?\n"},
        {zorvi, {"--quite"}, "zorvi: warning: unknown option `--quite` is ignored; did you mean `--quiet`?\n"},
        {zorvi, {"--quiet=1"}, "zorvi: warning: unknown option `--quiet=1` is ignored; did you mean `--quiet`?\n"},
        // Options and their values, in both forms, say nothing.
        {zorvi, {"-t", "-5", "-p2", "--max-steps=100", "--reg", "R0=5", "--port=1=2", "--quiet", "--no-wait"}, ""},
        {zorvi, {"--mem", "100=1,2", "--input=3=4", "--state", "s.json", "--flag=Z=1"}, ""},
        {zorvi, {"-h", "--help", "--version"}, ""},
        {tralvo, {"-0", "out.asm"}, "tralvo: warning: unknown option `-0` is ignored; did you mean `-o`?\n"},
        {tralvo, {"-PT"}, "tralvo: warning: unknown option `-PT` is ignored; did you mean `-pt`?\n"},
        {tralvo, {"-pt", "-o", "-x.asm"}, ""},
        {tralvo, {"--werror"}, "tralvo: warning: unknown option `--werror` is ignored\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program + " " + row.args[0]);
        // Two directories, because the programs may write files: a shared one would let the first
        // run's files hide a difference in the second.
        TempDir with, without;
        for (const TempDir* dir : {&with, &without})
            writeFile(dir->file("img.bin"), std::string("\xd0\x05\xaa", 3));  // MOV 5,R0; STOP
        RunOptions options;
        // Running inside the directory lets both runs name the image as plain `img.bin`, so no
        // temporary path gets into the texts compared.
        options.cwd = with.path();
        std::vector<std::string> args{"img.bin"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = testsupport::runProgram(row.program, args, options);
        EXPECT_EQ(r.err, row.err);

        // The same run without the words that are no option.
        std::vector<std::string> kept{"img.bin"};
        // A word counts as unknown when the expected text quotes it in backquotes. For `-0
        // out.asm` this drops `-0` and keeps `out.asm`, which the program then sees in both runs.
        for (std::size_t i = 0; i < row.args.size(); ++i) {
            const std::string& w = row.args[i];
            const bool unknown = row.err.find("`" + w + "`") != std::string::npos;
            if (!unknown) kept.push_back(w);
        }
        options.cwd = without.path();
        const RunResult plain = testsupport::runProgram(row.program, kept, options);
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.status, plain.status);
        // Compares the contents of the two directories, so a warning must not change which files a
        // run leaves behind.
        EXPECT_EQ(testsupport::snapshotDir(with.path()), testsupport::snapshotDir(without.path()));
    }
}

TEST(CommandLineWords, FilesThatCannotBeOpenedAreNamedWithTheReason) {
    struct FileRow {
        std::string program;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string zorvi = ZORVI_BIN, tralvo = ZORVI_DISASM_BIN, asm_ = ZORVI_ASM_BIN;
    // The directory made below holds `dir` and `img.bin` but no `prog.bin` or `prog.asm`, which
    // gives one reason for a missing file and another for a directory. The row with `-o` has a
    // readable input, so its failure comes from the output path.
    const std::vector<FileRow> rows = {
        {zorvi, {"prog.bin"}, "zorvi: prog.bin: No such file or directory\n"},
        {zorvi, {"dir"}, "zorvi: dir: Is a directory\n"},
        {tralvo, {"prog.bin"}, "tralvo: prog.bin: No such file or directory\n"},
        {tralvo, {"dir"}, "tralvo: dir: Is a directory\n"},
        {tralvo, {"img.bin", "-o", "no/such/out.asm"}, "tralvo: no/such/out.asm: No such file or directory\n"},
        {asm_, {"prog.asm"}, "zorviEnsamblador: prog.asm: No such file or directory\n"},
        {asm_, {"dir"}, "zorviEnsamblador: dir: Is a directory\n"},
    };
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.program + " " + row.args[0]);
        TempDir dir;
        ::mkdir(dir.file("dir").c_str(), 0755);
        writeFile(dir.file("img.bin"), std::string("\xd0\x05\xaa", 3));
        RunOptions options;
        options.cwd = dir.path();
        // The arguments are passed as they stand in the row; here the input file is part of them.
        const RunResult r = testsupport::runProgram(row.program, row.args, options);
        EXPECT_EQ(r.err, row.err);
        // A status keeps the low 8 bits, so an exit value of -1 is seen as 255.
        EXPECT_EQ(r.status, 255);
        // The program's own line is still on standard output.
        EXPECT_NE(r.out.find("ERROR abriendo fichero"), std::string::npos) << r.out;
    }
}

TEST(CommandLineWords, NearestOptionOnlyWhenOneIsNearest) {
    // The flag tells whether the option takes the next word as its value: `-z` after `-o` and `-y`
    // after `--json` are therefore passed over.
    const zorvi::OptionSpec options[] = {{"-o", true}, {"-w", false}, {"--werror", false}, {"--json", true}};
    struct Case {
        std::vector<const char*> argv;
        std::string err;
    };
    // `-0` differs from `-o` and from `-w` by one character alike, yet `-o` is expected, so a
    // plain count of changed characters is not enough to satisfy these rows. A lone `-` or `--` is
    // unknown too and gets a line of its own.
    const std::vector<Case> cases = {
        {{"p", "src", "-0"}, "p: warning: unknown option `-0` is ignored; did you mean `-o`?\n"},
        {{"p", "src", "-x"}, "p: warning: unknown option `-x` is ignored\n"},  // as near to -o as to -w
        {{"p", "src", "--jsno", "f"}, "p: warning: unknown option `--jsno` is ignored; did you mean `--json`?\n"},
        {{"p", "-z"}, ""},  // the first word is the input file
        {{"p", "src", "-o", "-z", "--json", "-y"}, ""},
        {{"p", "src", "-", "--"}, "p: warning: unknown option `-` is ignored\np: warning: unknown option `--` is ignored\n"},
    };
    for (const Case& c : cases) {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* err = ::open_memstream(&buffer, &size);
        // Checking starts at index 2, after the program name and the input file; 4 is the number
        // of entries in the table.
        zorvi::warnUnknownOptions(err, "p", static_cast<int>(c.argv.size()), c.argv.data(), 2, options, 4);
        // The buffer and its size are valid only after a flush or close, so the stream is closed
        // before they are read. The buffer then belongs to the caller, who frees it.
        std::fclose(err);
        EXPECT_EQ(std::string(buffer, size), c.err);
        std::free(buffer);
    }
}

}  // namespace

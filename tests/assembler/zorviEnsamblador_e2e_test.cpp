// The real zorviEnsamblador program in a private working directory: standard
// output byte for byte, debug.asm, the image and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_program.h"

using testsupport::fileExists;
using testsupport::fixturePath;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::runProgram;
using testsupport::snapshotDir;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Runs the built assembler as a separate process in a new directory for each case, then compares
// its exit status, its output and the files it leaves. The constants and small helpers below hold
// the fixed parts of the output, so an expectation is put together in the order the program
// prints: banner, preprocessor, passes, table, saving line. Status 0 means success, 1 an error in
// the source and 255 a usage or file failure.
const std::string kAsm = ZORVI_ASM_BIN;
const std::string kBanner = "\nEnsamblador zorvi V3_4\n=======================\n";
// Without -pp the two preprocessor banners follow each other directly.
const std::string kPre = "--- Preprocesador ---\n--- Fin preprocesador ---\n";
// This holds for a source with an END line and no -pt. Without END the variable table is printed
// between the passes, and -pt brings in pass 1.
const std::string kPasses = "--- Paser 0 ===Ensamblador===\n--- Paser 2 ===Ensamblador===\n";
const std::string kTable = "\n==Variables==\n";

// The program prints this line before it opens the image, so it is expected even where the image
// then fails.
std::string saving(const std::string& name) { return "Salvando codigo en fichero " + name + "\n"; }

// An image is 256 bytes whatever the length of the program: the given values come first and zeros
// fill the rest. At most 256 values may be given.
std::string image(std::initializer_list<int> first) {
    std::string bytes(256, '\0');
    std::size_t i = 0;
    for (int v : first) bytes[i++] = static_cast<char>(v);
    return bytes;
}

// A private directory and the ways to run the assembler inside it. A new Workdir per case keeps
// the files of one run from being taken for those of another.
struct Workdir {
    TempDir dir;
    RunResult run(const std::vector<std::string>& args) { return runIn(dir, kAsm, args); }
    RunResult assemble(const std::string& source, std::vector<std::string> options = {}) {
        writeFile(dir.file("prog.asm"), source);
        // The source name has to be the first argument, so it goes in front of the options.
        options.insert(options.begin(), "prog.asm");
        return run(options);
    }
    std::string file(const std::string& name) { return readFile(dir.file(name)); }
};

// The warnings go to standard error and change neither the status nor the standard output. The
// source is given by its fixture path and lies outside the directory, which is why just two files
// are expected.
TEST(ZorviEnsamblador, TourWithoutOptions) {
    Workdir w;
    const RunResult r = w.run({fixturePath("assembler/tour.asm")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + kPre + kPasses + kTable +
                         "00-$COUNT=3\t\t01-$PORT=1\t\t02-#START=0\n"
                         "03-#LOOP=4\t\t04-#SUB=14\t\t05-#END_=17\n" +
                         saving("file.bin") + "\n");
    // The tour shows a label that nothing jumps to and a line after END,
    // both of which the assembler warns about.
    const std::string tour = fixturePath("assembler/tour.asm");
    EXPECT_EQ(r.err, tour + ":4:1: warning: label `#START` is never used\n#START\n^\n" + tour +
                         ":20:3: warning: END on line 19 ends the source: this line and the lines after it are "
                         "not assembled\n  this line is never assembled\n  ^\n");
    EXPECT_EQ(w.file("debug.asm"), readFile(fixturePath("assembler/tour.debug.asm")));
    EXPECT_EQ(w.file("file.bin"),
              image({209, 3, 208, 0, 176, 206, 1, 181, 195, 4, 192, 14, 193, 17, 216, 200, 168, 170}));
    EXPECT_EQ(snapshotDir(w.dir.path()).size(), 2u) << "debug.asm and file.bin, nothing else";
}

TEST(ZorviEnsamblador, TourWithEveryListing) {
    const std::string expected = readFile(fixturePath("assembler/tour_all_options.out"));
    // The options give the same run in any order after the source.
    const std::vector<std::vector<std::string>> orders = {
        {"-pt", "-pp", "-pb"},
        {"-pb", "-x", "-pp", "-pt", "-pt"},
        {"-o", "other.bin", "-pt", "-pp", "-o", "file.bin", "-pb"},
    };
    for (const auto& options : orders) {
        Workdir w;
        std::vector<std::string> args{fixturePath("assembler/tour.asm")};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult r = w.run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected) << options[0];
        EXPECT_EQ(w.file("file.bin").size(), 256u);
        EXPECT_FALSE(fileExists(w.dir.file("other.bin"))) << "a later -o replaces the name";
    }
}

TEST(ZorviEnsamblador, WithoutArgumentsPrintsUsage) {
    Workdir w;
    const RunResult r = w.run({});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kBanner +
                         "ERROR Debes incluir fichero.asm\n"
                         "Formato:  zorviEnsamblador fichero.asm \n"
                         "\t\t-pt Salida por pantalla\n"
                         "\t\t-pp Salida por pantalla preprocesador\n"
                         "\t\t-pb Salida por pantalla binario\n"
                         "\t\t-o nombre fichero binario\n");
    // The run stops before it creates a file, debug.asm included.
    EXPECT_TRUE(snapshotDir(w.dir.path()).empty());
}

TEST(ZorviEnsamblador, SourcesThatCannotBeRead) {
    // A directory opens but cannot be read; /proc/self/mem opens and fails
    // its first read (address 0 is never mapped).
    for (const char* name : {"missing.asm", "adir", "/proc/self/mem"}) {
        Workdir w;
        // The directory is made in every round, though just the "adir" case reads it.
        ASSERT_EQ(::mkdir(w.dir.file("adir").c_str(), 0700), 0);
        const RunResult r = w.run({name});
        EXPECT_EQ(r.status, 255) << name;
        EXPECT_EQ(r.out, kBanner + "ERROR abriendo fichero " + name + "\n") << name;
        // A source that cannot be read must not leave a debug.asm behind or replace one that is
        // there.
        EXPECT_FALSE(fileExists(w.dir.file("debug.asm"))) << name;
    }
}

// The source would be emptied (debug.asm) or overwritten (the image) before
// it has been read.
TEST(ZorviEnsamblador, SourceThatIsAnOutputIsRefused) {
    // The cases reach the same file by name, by symbolic link, by hard link and by another
    // spelling of the path. Comparing names would miss most of these; a hard link in particular
    // has no target to follow and is known just by being the same file.
    const std::string source = "  inc r0\n  end\n";
    struct Case {
        const char* what;
        const char* link;  // made a link to prog.asm first, when set
        bool symbolic;
        std::vector<std::string> args;
        // The message repeats the source as it was typed, so "./prog.asm" keeps its "./".
        const char* shownName;
    } cases[] = {
        {"named debug.asm", nullptr, false, {"debug.asm"}, "debug.asm"},
        {"debug.asm linked to it", "debug.asm", true, {"prog.asm"}, "prog.asm"},
        {"debug.asm a hard link", "debug.asm", false, {"prog.asm"}, "prog.asm"},
        {"the image", nullptr, false, {"prog.asm", "-o", "prog.asm"}, "prog.asm"},
        {"the image by another path", nullptr, false, {"./prog.asm", "-o", "prog.asm"}, "./prog.asm"},
    };
    for (const Case& c : cases) {
        Workdir w;
        // In the first case the source itself is called debug.asm; in the others it is prog.asm,
        // which the links also point to.
        const std::string sourceName = c.args[0] == "debug.asm" ? "debug.asm" : "prog.asm";
        writeFile(w.dir.file(sourceName), source);
        if (c.link != nullptr) {
            const std::string target = w.dir.file("prog.asm");
            const std::string link = w.dir.file(c.link);
            ASSERT_EQ(c.symbolic ? ::symlink(target.c_str(), link.c_str()) : ::link(target.c_str(), link.c_str()), 0);
        }
        const RunResult r = w.run(c.args);
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(r.out, kBanner + "ERROR fichero de entrada y salida iguales " + c.shownName + "\n") << c.what;
        // The source must come through unchanged, which shows that the check is made before an
        // output is opened.
        EXPECT_EQ(w.file(sourceName), source) << c.what;
        EXPECT_FALSE(fileExists(w.dir.file("file.bin"))) << c.what;
    }
}

TEST(ZorviEnsamblador, IntermediateFileFailures) {
    {
        Workdir w;
        // A directory with the name debug.asm cannot be replaced by a file. The error follows the
        // opening banner directly, without the line that -pp would list.
        ASSERT_EQ(::mkdir(w.dir.file("debug.asm").c_str(), 0700), 0);
        const RunResult r = w.assemble("  inc r0\n", {"-pp"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, kBanner + "--- Preprocesador ---\nERROR creando fichero debug.asm \n ERROR en preprocesador\n");
        EXPECT_EQ(snapshotDir(w.dir.path()).size(), 2u) << "prog.asm and the directory, nothing else";
    }
    {
        // No file may grow by a byte, as on a full disk.
        Workdir w;
        writeFile(w.dir.file("prog.asm"), "  inc r0\n");
        // The shell sets the size limit and then becomes the assembler: the argument after the
        // script is $0, the program, and the rest are its arguments. Passing the limit would
        // normally kill the process with SIGXFSZ. The empty trap ignores that signal, which stays
        // ignored across exec, so the write returns an error the program can report.
        const RunResult r =
            runIn(w.dir, "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"", kAsm, "prog.asm", "-pp"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, kBanner + "--- Preprocesador ---\n001  INC R0\nERROR escribiendo fichero debug.asm\n"
                                   " ERROR en preprocesador\n");
        // The listing had already begun when the write failed, but no partial debug.asm or
        // temporary file may remain.
        EXPECT_EQ(snapshotDir(w.dir.path()).size(), 1u) << "prog.asm alone";
    }
}

// debug.asm is written as a new file renamed over the old name: a link
// there is replaced, not written through.
TEST(ZorviEnsamblador, ALinkNamedDebugAsmIsReplaced) {
    Workdir w;
    writeFile(w.dir.file("elsewhere.txt"), "keep");
    ASSERT_EQ(::symlink("elsewhere.txt", w.dir.file("debug.asm").c_str()), 0);
    const RunResult r = w.assemble("  inc r0\n  end\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + kPre + kPasses + kTable + saving("file.bin") + "\n");
    struct stat info;
    // lstat looks at the name itself, where stat would follow a link and report a regular file in
    // either case.
    ASSERT_EQ(::lstat(w.dir.file("debug.asm").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(w.file("debug.asm"), " INC R0\n END\n");
    EXPECT_EQ(w.file("elsewhere.txt"), "keep");
    EXPECT_EQ(w.file("file.bin"), image({176}));
}

// The two cases fail at different steps. A missing directory makes the open fail. /dev/full opens
// normally and refuses the data with "no space left", so the message speaks of writing instead.
TEST(ZorviEnsamblador, ImageFailuresExitWith255) {
    {
        Workdir w;
        const RunResult r = w.assemble("  inc r0\n  end\n", {"-o", "nodir/out.bin"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, kBanner + kPre + kPasses + kTable + saving("nodir/out.bin") + "ERROR abriendo fichero  nodir/out.bin\n\n");
    }
    {
        Workdir w;
        const RunResult r = w.assemble("  inc r0\n  end\n", {"-pb", "-o", "/dev/full"});
        EXPECT_EQ(r.status, 255);
        // The -pb listing is complete before the write fails: 176 for INC R0 and then 255 zeros,
        // 256 values in all.
        std::string numbers = "176,";
        for (int i = 1; i < 256; ++i) numbers += "0,";
        EXPECT_EQ(r.out, kBanner + kPre + kPasses + kTable + saving("/dev/full") + numbers +
                             "ERROR escribiendo fichero /dev/full\n\n");
    }
}

// Errors name a line by its place in the intermediate text, counted from 0: after "#top" and "inc
// r0" the jump is 002. An undefined label leaves 255 as its operand, which is -1 in one byte, the
// value getValor gives for a missing name. An unknown mnemonic stops the run after pass 0, yet the
// bytes produced so far are still saved. When an error in the source meets a file failure, the
// status is 255.
TEST(ZorviEnsamblador, AssemblyErrorsStillWriteTableAndImage) {
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> options;
        std::string out;  // after the banner
        std::string image;
        int status;
    } cases[] = {
        {"undefined label",
         "#top\n  inc r0\n  jmp #nope\n  end\n",
         {},
         kPre + kPasses + " ****ERROR  002  JMP N#NOPE\n ****ERROR  002  JMP N#NOPE\n" + kTable +
             "00-#TOP=0\t\t01-#TOP=0\t\t02-=0\n" + saving("file.bin") + "\n",
         image({176, 193, 255}),
         1},
        {"unknown mnemonic, listed",
         "  inc r0\n  jump 5\n",
         {"-pt"},
         kPre + "--- Paser 0 ===Ensamblador===\nERROR CODIGO  ****ERROR  001  JUMP N$005\n" + kTable +
             saving("file.bin") + "\n",
         image({176}),
         1},
        {"undefined label with a listing",
         "  jmp #nope\n",
         {"-pt"},
         kPre + "--- Paser 0 ===Ensamblador===\n" + kTable + "--- Paser 1 ===Ensamblador===\n" +
             "  1  ****ERROR  000  JMP N#NOPE\n ****ERROR  000  JMP N#NOPE\n" + kTable + saving("file.bin") + "\n",
         image({193, 255}),
         1},
        {"an error and a file failure meet",
         "  jump 5\n",
         {"-o", "nodir/x.bin"},
         kPre + "--- Paser 0 ===Ensamblador===\nERROR CODIGO  ****ERROR  000  JUMP N$005\n" + kTable +
             saving("nodir/x.bin") + "ERROR abriendo fichero  nodir/x.bin\n\n",
         "",
         255},
    };
    for (const Case& c : cases) {
        Workdir w;
        const RunResult r = w.assemble(c.source, c.options);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, kBanner + c.out) << c.what;
        // An empty image marks the case where no file can be written, so there is nothing to
        // compare.
        if (!c.image.empty()) {
            EXPECT_EQ(w.file("file.bin"), c.image) << c.what;
        }
    }
}

// Without END the table is printed after pass 0, again at the end of pass 2 and once more before
// saving. The first print shows $A in entry 00 alone; the later two also show it in 01, because
// the second pass writes its definition again.
TEST(ZorviEnsamblador, ProgramWithoutEndPrintsTheTableThreeTimes) {
    Workdir w;
    const RunResult r = w.assemble("$A 7\n  mov $a,r2\n");
    EXPECT_EQ(r.status, 0);
    const std::string table = kTable + "00-$A=7\t\t01-$A=7\t\t02-=0\n";
    EXPECT_EQ(r.out, kBanner + kPre + "--- Paser 0 ===Ensamblador===\n" + kTable + "00-$A=7\t\t01-=0\t\t02-=0\n" +
                         "--- Paser 2 ===Ensamblador===\n" + table + table + saving("file.bin") + "\n");
    EXPECT_EQ(w.file("file.bin"), image({210, 7}));
}

TEST(ZorviEnsamblador, OptionNames) {
    {
        // The first argument is the source, and an option as well.
        Workdir w;
        writeFile(w.dir.file("-pt"), "  nop\n  end\n");
        const RunResult r = w.run({"-pt"});
        EXPECT_EQ(r.status, 0);
        // A search is enough here: the heading of pass 1 appears only if "-pt" was also taken as
        // an option.
        EXPECT_NE(r.out.find("--- Paser 1 ===Ensamblador===\n  1 \t\t xx 000 169\t\t      NOP\t NOP\n  2 "),
                  std::string::npos)
            << r.out;
    }
    {
        // "-o" with nothing after it keeps the name it had.
        Workdir w;
        // The last "-o" has no name after it, so first.bin stays in force. The second run below
        // gives no name at all and falls back to file.bin.
        const RunResult r = w.assemble("  nop\n", {"-o", "first.bin", "-o"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(saving("first.bin")), std::string::npos);
        EXPECT_EQ(w.file("first.bin"), image({169}));
        const RunResult d = w.assemble("  nop\n", {"-o"});
        EXPECT_NE(d.out.find(saving("file.bin")), std::string::npos);
        EXPECT_TRUE(fileExists(w.dir.file("file.bin")));
    }
    {
        Workdir w;
        // A long name must be kept whole, both in the saving line and on disk.
        const std::string name = "an_image_name_well_beyond_nineteen_characters.bin";
        const RunResult r = w.assemble("  nop\n", {"-o", name});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(saving(name)), std::string::npos);
        EXPECT_EQ(w.file(name), image({169}));
    }
}

}  // namespace

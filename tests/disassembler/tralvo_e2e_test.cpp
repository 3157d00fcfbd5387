// The real tralvo program on small images: whole console output, listing
// file and exit status, compared byte for byte with the expected files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_program.h"

using testsupport::fileExists;
using testsupport::fixturePath;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runProgram;
using testsupport::snapshotDir;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const std::string kTralvo = ZORVI_DISASM_BIN;

// Printed before the arguments are looked at: the run with no argument expects it in front of the
// usage text too.
const std::string kBanner = "\nDesamblador zorvi V3_5\n=======================\n";

// The whole fixture file as one string, used both for image bytes and for expected text.
std::string fixture(const std::string& name) { return readFile(fixturePath("disassembler/" + name)); }

// The tests pass names relative to the temporary directory, so the expected console text holds
// "p.bin" and not a path that changes from run to run.
RunResult runIn(const TempDir& dir, const std::vector<std::string>& args) {
    return testsupport::runIn(dir, kTralvo, args);
}

// What a run prints up to the listing: the banner, the loading line and the
// empty line that opens pass 1.
std::string header(const std::string& image) { return kBanner + "Cargando fichero " + image + " \n\n"; }

// image names both a fixture and the copy made of it in the temporary directory, where it is the
// first argument. expectedOut and expectedListing name fixtures, so two rows can share one
// listing, as the two tour.bin rows do: "-pt" changes the console output but not the file.
struct GoldenCase {
    const char* image;
    std::vector<std::string> options;
    const char* expectedOut;
    const char* expectedListing;
    int status;
};

TEST(TralvoGolden, ConsoleAndListingMatchExpectedFiles) {
    const GoldenCase cases[] = {
        // every instruction of both tables, with jumps to every kind of target
        {"tour.bin", {}, "tour.out", "tour.asm", 0},
        {"tour.bin", {"-pt"}, "tour_pt.out", "tour.asm", 0},
        {"jump_loop.bin", {"-pt"}, "jump_loop_pt.out", "jump_loop.asm", 0},
        // a code in neither table, at an address that is also a target
        {"unknown_code.bin", {}, "unknown_code.out", "unknown_code.asm", 1},
        {"unknown_code.bin", {"-pt"}, "unknown_code_pt.out", "unknown_code.asm", 1},
        // a two-byte file: a missing operand is 255, a missing code stops the walk
        {"short_image.bin", {"-pt"}, "short_image_pt.out", "short_image.asm", 1},
        // no STOP: the walk lists to address 255, whose jump takes its operand from address 0
        {"wrap_255.bin", {"-pt"}, "wrap_255_pt.out", "wrap_255.asm", 0},
        // 128 jumps on the walk, every target kept
        {"targets_128.bin", {}, "targets_128.out", "targets_128.asm", 0},
    };
    // The rows name no listing, so the output goes to the default file.asm. It is compared for the
    // rows with status 1 as well: a walk that stops at an unknown code still leaves the lines
    // listed so far.
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(std::string(c.image) + (c.options.empty() ? "" : " " + c.options[0]));
        TempDir dir;
        writeFile(dir.file(c.image), fixture(c.image));
        std::vector<std::string> args{c.image};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult result = runIn(dir, args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, fixture(c.expectedOut));
        EXPECT_EQ(readFile(dir.file("file.asm")), fixture(c.expectedListing));
        // Error messages belong to standard output here, so standard error stays empty even when
        // the status is 1.
        EXPECT_EQ(result.err, "");
    }
}

TEST(TralvoUsage, NoArgumentPrintsUsageAndTouchesNoFile) {
    TempDir dir;
    const RunResult result = runIn(dir, {});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, kBanner +
                              "ERROR Debes incluir fichero.bin\n"
                              "Formato:  tralvo fichero.bin \n"
                              "\t\t-pt Salida por pantalla\n"
                              "\t\t-o nombre fichero asm\n");
    // The default listing must not be created before the arguments have been checked.
    EXPECT_TRUE(snapshotDir(dir.path()).empty());
}

// The image 208 5 193 0 170 and its listing.
const std::string kLoopImage("\xd0\x05\xc1\x00\xaa", 5);
// The jump at address 2 has operand 0, so the label stands in front of the instruction at address
// 0. 208 5 is the MOV, 193 0 the JMP and 170 the STOP.
const std::string kLoopListing =
    "/DIREC_000\n        MOV 005,R0\n        JMP 000\n        STOP\n        END\n\n";
// Each console line has the address, the code and the operand in three decimal digits, then a tab.
// STOP is one byte long, so three spaces fill its operand column. The END line goes to the listing
// file only.
const std::string kLoopConsole =
    "/DIREC_000\n000  208 005\tMOV 005,R0\n002  193 000\tJMP 000\n004  170   \tSTOP\n";

// Options may come in any order after the image, the last "-o" with a name wins, and an unknown
// option such as "-x" is passed over.
TEST(TralvoOptions, ListingNameAndConsoleListing) {
    // With ".asm" the name has 124 characters, long for a fixed buffer but within the usual limit
    // of 255 for a file name.
    const std::string longName(120, 'n');
    struct Case {
        std::vector<std::string> args;
        std::string listing;  // name of the file the listing goes to
        bool console;
    } cases[] = {
        {{"p.bin", "-o", "x.asm"}, "x.asm", false},
        {{"p.bin", "-o", "x.asm", "-pt"}, "x.asm", true},
        {{"p.bin", "-pt", "-x", "-o", "x.asm"}, "x.asm", true},
        {{"p.bin", "-o", "a.asm", "-o", "b.asm"}, "b.asm", false},
        // the name after "-o" is no option
        {{"p.bin", "-o", "-pt"}, "-pt", false},
        // "-o" with no name after it changes nothing
        {{"p.bin", "-o"}, "file.asm", false},
        {{"p.bin", "-o", "x.asm", "-o"}, "x.asm", false},
        // a listing name of any length
        {{"p.bin", "-o", longName + ".asm"}, longName + ".asm", false},
        {{"p.bin", "-pt", "-o", "sub/" + longName}, "sub/" + longName, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing + (c.console ? " console" : ""));
        // A fresh directory for each row: a listing found afterwards can only come from this run,
        // and the check for a stray file.asm means something.
        TempDir dir;
        ::mkdir(dir.file("sub").c_str(), 0700);
        writeFile(dir.file("p.bin"), kLoopImage);
        const RunResult result = runIn(dir, c.args);
        EXPECT_EQ(result.status, 0);
        // The console listing sits between the empty line that opens pass 1 and the closing
        // message. Without "-pt" those two follow each other directly.
        EXPECT_EQ(result.out, header("p.bin") + (c.console ? kLoopConsole : "") + "Ensamblado en fichero " +
                                  c.listing + "\n\n");
        EXPECT_EQ(readFile(dir.file(c.listing)), kLoopListing);
        if (c.listing != "file.asm") {
            EXPECT_FALSE(fileExists(dir.file("file.asm")));
        }
    }
}

// The first argument is taken as the image and also looked at as an option, so this single "-pt"
// both names the file to load and turns the console listing on.
TEST(TralvoOptions, ImageNamedLikeAnOptionIsAlsoTheOption) {
    TempDir dir;
    writeFile(dir.file("-pt"), kLoopImage);
    const RunResult result = runIn(dir, {"-pt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, header("-pt") + kLoopConsole + "Ensamblado en fichero file.asm\n\n");
}

// "missing.bin" does not exist, while "adir" is a directory, which can be opened for reading on
// some systems and then fails at the first read. Both must give the same message and status.
TEST(TralvoImageFailure, UnreadableImageRunsNoPassAndLeavesTheListingAlone) {
    for (const char* image : {"missing.bin", "adir"}) {
        SCOPED_TRACE(image);
        // Without an old listing none may appear; with one, it must keep its contents. Opening the
        // listing before the image has loaded would break both.
        for (const bool listingExists : {false, true}) {
            TempDir dir;
            ::mkdir(dir.file("adir").c_str(), 0700);
            if (listingExists) writeFile(dir.file("file.asm"), "old listing\n");
            const auto before = snapshotDir(dir.path());
            const RunResult result = runIn(dir, {image, "-pt"});
            EXPECT_EQ(result.status, 255);
            EXPECT_EQ(result.out, kBanner + "Cargando fichero " + image + " \nERROR abriendo fichero  " + image +
                                      " \n\n");
            EXPECT_EQ(snapshotDir(dir.path()), before);
        }
    }
}

// The directory "nodir" is not there, so the listing cannot be created. The message follows the
// loading line at once, with no empty line and no console listing even under "-pt", so the listing
// must be opened before pass 1 prints anything.
TEST(TralvoListingFailure, ListingThatCannotBeOpenedIsReported) {
    for (const char* option : {"-x", "-pt"}) {
        SCOPED_TRACE(option);
        TempDir dir;
        writeFile(dir.file("p.bin"), kLoopImage);
        const RunResult result = runIn(dir, {"p.bin", option, "-o", "nodir/x.asm"});
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, kBanner + "Cargando fichero p.bin \nERROR abriendo fichero nodir/x.asm \n\n");
    }
}

// On Linux /dev/full can be opened, but writes to it fail for lack of space. The failure therefore
// shows up only when buffered output is flushed, and the program has to check the writes and the
// close, not just the open.
TEST(TralvoListingFailure, FailedWriteReplacesTheSuccessLine) {
    if (!fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    writeFile(dir.file("p.bin"), kLoopImage);
    writeFile(dir.file("u.bin"), fixture("unknown_code.bin"));
    // A listing too long for one buffer fails while it is written, a short one
    // only when it is closed.
    writeFile(dir.file("t.bin"), fixture("wrap_255.bin"));
    struct Case {
        const char* image;
        // Starts with the empty line that opens pass 1, because the listing did open. For u.bin
        // both errors are reported, the unknown code first, and the write failure decides the
        // status: 255 instead of 1.
        std::string tail;
    } cases[] = {
        {"p.bin", "\nERROR escribiendo fichero /dev/full\n\n"},
        {"t.bin", "\nERROR escribiendo fichero /dev/full\n\n"},
        {"u.bin", "\nERROR codigo 080 no implementado en direccion 004\nERROR escribiendo fichero /dev/full\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const RunResult result = runIn(dir, {c.image, "-o", "/dev/full"});
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, kBanner + "Cargando fichero " + c.image + " \n" + c.tail);
    }
}

// Standard output cannot carry its own failure message, so standard error does. The listing file
// must still be complete although the status is 255.
TEST(TralvoConsoleFailure, UnwritableConsoleIsReportedOnStandardError) {
    if (!fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    writeFile(dir.file("p.bin"), kLoopImage);
    RunOptions options;
    options.stdoutPath = "/dev/full";
    const RunResult result = testsupport::runIn(dir, kTralvo, {"p.bin", "-pt"}, options);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, "ERROR escribiendo salida estandar\n");
    EXPECT_EQ(readFile(dir.file("file.asm")), kLoopListing);
}

// The same file under four names: as given, with "./", through a symbolic link and through a hard
// link. Comparing names would catch only the first, so the files themselves must be compared. The
// message names the image, whichever name the listing was given.
TEST(TralvoSameFile, ListingOverTheImageIsRefused) {
    for (const char* listing : {"p.bin", "./p.bin", "link.bin", "hard.bin"}) {
        SCOPED_TRACE(listing);
        TempDir dir;
        writeFile(dir.file("p.bin"), kLoopImage);
        ASSERT_EQ(::symlink("p.bin", dir.file("link.bin").c_str()), 0);
        ASSERT_EQ(::link(dir.file("p.bin").c_str(), dir.file("hard.bin").c_str()), 0);
        const auto before = snapshotDir(dir.path());
        const RunResult result = runIn(dir, {"p.bin", "-pt", "-o", listing});
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.out, kBanner + "Cargando fichero p.bin \nERROR fichero de entrada y salida iguales p.bin\n\n");
        // The refusal has to come before the listing is opened for writing, since that would empty
        // the image.
        EXPECT_EQ(snapshotDir(dir.path()), before);
    }
}

// Equal contents do not make two names the same file, so a copy is an ordinary listing target and
// is replaced.
TEST(TralvoSameFile, ACopyOfTheImageIsOverwritten) {
    TempDir dir;
    writeFile(dir.file("p.bin"), kLoopImage);
    writeFile(dir.file("copy.bin"), kLoopImage);
    const RunResult result = runIn(dir, {"p.bin", "-o", "copy.bin"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(dir.file("copy.bin")), kLoopListing);
}

}  // namespace

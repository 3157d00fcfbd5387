// The installed tree: the programs in bin/, the manual pages in
// share/man/man1, the references and examples in share/doc/zorvi; and the
// installed programs, run once from there, do the whole road of a program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// The steps feed one another: the install fills the prefix, the example found there is assembled
// into countdown.bin in a second folder, and the simulator, the disassembler and the debugger then
// read that image.
TEST(Install, PutsEverythingInPlaceAndTheInstalledProgramsRun) {
    TempDir prefix;
    const RunResult install =
        runProgram(ZORVI_CMAKE_COMMAND, {"--install", ZORVI_BUILD_DIR, "--prefix", prefix.path()});
    // Everything below reads from the prefix, so a failed install ends the test here with the
    // output of both streams.
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    const std::string source = ZORVI_SOURCE_DIR;
    // Each manual page is its source with the documentation folder of this
    // prefix filled in, and every file it names there is installed.
    const std::string docDir = prefix.file("share/doc/zorvi");
    const std::string placeholder = "@ZORVI_DOC_DIR@";
    for (const char* page : {"zorvi.1", "zorviEnsamblador.1", "tralvo.1", "zorviDepurador.1", "zorviLSP.1"}) {
        SCOPED_TRACE(page);
        const std::string installed = readFile(prefix.file("share/man/man1/") + page);
        std::string expected = readFile(source + "/docs/man/" + page + ".in");
        std::size_t named = 0;
        // After each replacement the search goes on behind the inserted folder, not at its start,
        // so text of the prefix itself is never searched or replaced again.
        for (std::size_t at = expected.find(placeholder); at != std::string::npos;
             at = expected.find(placeholder, at + docDir.size())) {
            expected.replace(at, placeholder.size(), docDir);
            ++named;
        }
        // Without a placeholder in the source the comparison below would hold for a page that
        // names no installed file at all.
        EXPECT_GT(named, 0u);
        EXPECT_EQ(installed, expected);
        // The comparison above cannot catch a fixed path written in the page's source, since it
        // would stand in both texts.
        EXPECT_EQ(installed.find("/usr/share/doc"), std::string::npos);
        // A path runs from the folder's name to the next blank or line end, so in a page nothing
        // else, such as a full stop, may follow it directly. At the end of the text find_first_of
        // gives npos, and substr then takes what is left.
        for (std::size_t at = installed.find(docDir); at != std::string::npos; at = installed.find(docDir, at + 1)) {
            const std::string path = installed.substr(at, installed.find_first_of(" \n", at) - at);
            EXPECT_TRUE(fileExists(path)) << path;
        }
    }
    EXPECT_EQ(readFile(prefix.file("share/doc/zorvi/language.md")), readFile(source + "/docs/language.md"));
    EXPECT_EQ(readFile(prefix.file("share/doc/zorvi/instruction-set.md")), readFile(source + "/docs/instruction-set.md"));
    EXPECT_EQ(readFile(prefix.file("share/doc/zorvi/state-json.md")), readFile(source + "/docs/state-json.md"));
    EXPECT_EQ(readFile(prefix.file("share/doc/zorvi/debugger.md")), readFile(source + "/docs/debugger.md"));
    EXPECT_EQ(readFile(prefix.file("share/doc/zorvi/editors.md")), readFile(source + "/docs/editors.md"));
    const std::string example = prefix.file("share/doc/zorvi/examples/countdown.asm");
    ASSERT_TRUE(fileExists(example));

    const std::string bin = prefix.file("bin/");
    TempDir work;
    RunOptions inWork;
    inWork.cwd = work.path();
    // TERM is taken out of the environment, so the programs cannot fit their output to the
    // terminal the tests are started from.
    inWork.unsetEnv = {"TERM"};
    const RunResult assembled = runProgram(bin + "zorviEnsamblador", {example, "-o", "countdown.bin"}, inWork);
    ASSERT_EQ(assembled.status, 0) << assembled.out;
    const std::string reference = readFile(testsupport::fixturePath("simulator/countdown.bin"));
    // The fixture may be shorter than the image written: only its length is compared, and the
    // bytes after it are left unchecked.
    EXPECT_EQ(readFile(work.file("countdown.bin")).substr(0, reference.size()), reference);

    const RunResult run = runProgram(bin + "zorvi", {"countdown.bin"}, inWork);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\n----STOP----\n"), std::string::npos);

    const RunResult listed = runProgram(bin + "tralvo", {"countdown.bin"}, inWork);
    EXPECT_EQ(listed.status, 0);
    // No output name is given, so the listing is looked for as file.asm in the working folder. The
    // label stands at address 2, behind the two bytes of MOV, and is where JNZ 002 jumps.
    EXPECT_EQ(readFile(work.file("file.asm")),
              "        MOV 005,R0\n/DIREC_002\n        OUT 000\n        DEC R0\n        JNZ 002\n        STOP\n"
              "        END\n\n");

    // The debugger on the installed source and on the image, to the same STOP.
    RunOptions debug = inWork;
    debug.input = "continue\n";
    // Source and image must end in the same report. MOV is one step and each of the five rounds of
    // OUT, DEC and JNZ is three, 1 + 5 * 3 = 16; the last JNZ finds R0 at zero and falls through
    // to STOP at 7.
    for (const std::string& program : {example, std::string("countdown.bin")}) {
        SCOPED_TRACE(program);
        const RunResult debugged = runProgram(bin + "zorviDepurador", {program}, debug);
        EXPECT_EQ(debugged.status, 0) << debugged.err;
        EXPECT_NE(debugged.out.find("\nProgram stopped: STOP at 007.\nStep 16 (005 JNZ 002): no change\n"),
                  std::string::npos)
            << debugged.out;
    }

    // The language server answers an editor's first request.
    RunOptions session = inWork;
    const std::string initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";
    // The length counts the bytes of the JSON alone, not the blank line before it. The input ends
    // after this one request, with no shutdown or exit, so only the answer is checked and not the
    // status.
    session.input = "Content-Length: " + std::to_string(initialize.size()) + "\r\n\r\n" + initialize;
    const RunResult served = runProgram(bin + "zorviLSP", {}, session);
    EXPECT_NE(served.out.find("\"name\":\"zorviLSP\""), std::string::npos) << served.out;
}

// The .deb: its description names the five programs, and they come
// stripped of their debug information (a few megabytes installed).
TEST(Package, DebNamesTheFiveProgramsAndIsStripped) {
    if (runProgram("/bin/sh", {"-c", "command -v dpkg-deb"}).status != 0) GTEST_SKIP() << "no dpkg-deb";
    auto dpkgDeb = [](std::vector<std::string> args) {
        // The shell takes the first word after the script as $0, so a name is put there and the
        // real arguments start at $1, where "$@" passes them on unsplit.
        args.insert(args.begin(), {"-c", "exec dpkg-deb \"$@\"", "dpkg-deb"});
        return runProgram("/bin/sh", args);
    };
    TempDir out;
    const RunResult pack = runProgram(ZORVI_CPACK_COMMAND, {"-G", "DEB", "-B", out.path(), "--config",
                                                            std::string(ZORVI_BUILD_DIR) + "/CPackConfig.cmake"});
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    // Here the folder is itself $0. The pattern stays outside the quotes so that the shell expands
    // it; with no package there, ls prints nothing to standard output and the next check fails.
    const std::string debs = runProgram("/bin/sh", {"-c", "ls \"$0\"/*.deb", out.path()}).out;
    ASSERT_FALSE(debs.empty()) << pack.out;
    const std::string file = debs.substr(0, debs.find('\n'));

    const RunResult info = dpkgDeb({"-f", file, "Description", "Installed-Size"});
    ASSERT_EQ(info.status, 0) << info.err;
    // The blank after "zorvi" matters: without it the name would also be found at the start of
    // zorviEnsamblador and the others.
    for (const char* program : {"zorviEnsamblador", "zorvi ", "tralvo", "zorviCorrector", "zorviDepurador"})
        EXPECT_TRUE(testsupport::contains(info.out, program)) << program << " in\n" << info.out;
    const std::size_t sizeAt = info.out.find("Installed-Size: ");
    ASSERT_NE(sizeAt, std::string::npos) << info.out;
    // A build with AddressSanitizer carries its instrumentation and is far larger, so the limit
    // holds for the other builds only. The 16 skips "Installed-Size: ", and stoul stops at the end
    // of the number.
    if (!testsupport::kAddressSanitizer) {
        EXPECT_LT(std::stoul(info.out.substr(sizeAt + 16)), 8000u) << "KiB installed";
    }

    TempDir root;
    ASSERT_EQ(dpkgDeb({"-x", file, root.path()}).status, 0);
    for (const char* program : {"zorvi", "zorviEnsamblador", "tralvo", "zorviCorrector", "zorviDepurador"}) {
        const std::string bytes = readFile(root.file("usr/bin/") + program);
        // An empty text would pass the search below, so the program must have been read first.
        ASSERT_GT(bytes.size(), 0u) << program;
        // A section's name is kept in the ELF file as plain text, so finding it in the bytes is
        // enough to tell that debug information is left.
        EXPECT_FALSE(testsupport::contains(bytes, ".debug_info")) << program << " is not stripped";
    }
}

}  // namespace

// Many zorviEnsamblador runs on different sources, started at one moment in
// one folder: each must write the image of its own source, whatever runs
// beside it, and debug.asm must end up as one run's whole text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "run_program.h"
#include "zorvi/assembler.h"

using testsupport::readFile;
using testsupport::snapshotDir;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

constexpr int kRuns = 40;

// Source k: a block of comment lines, long enough that the runs overlap,
// and then k % 7 + 1 moves of k into register k % 4. Lengths, text and
// bytes differ from source to source.
std::string sourceFor(int k) {
    std::string source;
    for (int i = 0; i < 200 + 37 * k; ++i) source += "/ run " + std::to_string(k) + ", comment line " + std::to_string(i) + "\n";
    for (int i = 0; i <= k % 7; ++i) source += "  mov " + std::to_string(k) + ",r" + std::to_string(k % 4) + "\n";
    return source + "  end\n";
}

TEST(SideBySide, FortyRunsInOneFolderEachWriteTheirOwnImage) {
    TempDir dir;
    std::vector<std::string> images, intermediates;
    std::vector<std::vector<std::string>> args;
    for (int k = 0; k < kRuns; ++k) {
        const std::string source = sourceFor(k);
        writeFile(dir.file("src" + std::to_string(k) + ".asm"), source);
        // What the run must give, from the core on its own.
        const zorvi::assembler::AssembleResult alone = zorvi::assembler::assemble(source, {});
        ASSERT_EQ(alone.status, 0);
        images.emplace_back(alone.image.begin(), alone.image.end());
        intermediates.push_back(alone.intermediate);
        args.push_back({ZORVI_ASM_BIN, "src" + std::to_string(k) + ".asm", "-o", "out" + std::to_string(k) + ".bin"});
    }

    // Every child waits at the pipe until all have been made, so that they
    // all start together.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (auto& a : args) {
        std::vector<char*> argv;
        for (std::string& s : a) argv.push_back(&s[0]);
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) < 0) {
            }
            const int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull < 0 || ::dup2(devnull, 1) < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (std::size_t k = 0; k < children.size(); ++k) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[k], &status, 0), children[k]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << k << ", status " << status;
    }

    int wrong = 0;
    for (int k = 0; k < kRuns; ++k) {
        if (readFile(dir.file("out" + std::to_string(k) + ".bin")) != images[k]) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "images that are not their own source's";
    const std::string debug = readFile(dir.file("debug.asm"));
    const std::set<std::string> whole(intermediates.begin(), intermediates.end());
    EXPECT_EQ(whole.count(debug), 1u) << "debug.asm is no run's whole text (" << debug.size() << " bytes)";
    EXPECT_EQ(snapshotDir(dir.path()).size(), 2u * kRuns + 1) << "the sources, the images and debug.asm only";
}

}  // namespace

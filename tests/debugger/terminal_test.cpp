// zorviDepurador in a real terminal: a tmux pane that a user's keys reach
// through send-keys, read back with capture-pane. Line editing, history,
// completion, Ctrl-C during a run and at the prompt, and Ctrl-D to leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

using testsupport::RunResult;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

std::string inPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// One private tmux server (its own socket, no configuration) with one pane
// of 100 by 40 that runs the debugger.
class Pane {
public:
    Pane(const std::string& tmux, const std::string& cwd, const std::string& command)
        : tmux_(tmux), socket_(dir_.file("socket")) {
        started_ = run({"-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "40", "-s", "zdb", "-c", cwd,
                        command})
                       .status == 0;
    }
    ~Pane() { run({"kill-server"}); }
    bool started() const { return started_; }

    void keys(const std::vector<std::string>& keys) {
        std::vector<std::string> args = {"send-keys", "-t", "zdb"};
        args.insert(args.end(), keys.begin(), keys.end());
        run(args);
    }
    std::string screen() { return run({"capture-pane", "-p", "-t", "zdb"}).out; }
    bool alive() { return run({"has-session", "-t", "zdb"}).status == 0; }

    // Waits up to ten seconds for `text` to show on the screen (where
    // capture-pane drops the spaces at the ends of lines).
    bool shows(const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"-S", socket_});
        return runProgram(tmux_, args);
    }

    TempDir dir_;
    std::string tmux_;
    std::string socket_;
    bool started_ = false;
};

TEST(Terminal, LineEditingHistoryAndInterruptsInATmuxPane) {
    const std::string tmux = inPath("tmux");
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed (scripts/install-deps.sh installs it)";
    Pane pane(tmux, ZORVI_DEBUGGER_PROGRAMS, std::string(ZORVI_DEBUGGER_BIN) + " --max-steps none endless.bin");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.shows("=> 000  INC R0\n(zdb)")) << pane.screen();

    pane.keys({"step", "Enter"});
    ASSERT_TRUE(pane.shows("Step 1 (000 INC R0): R0 000 -> 001\n=> 001  JMP 000\n(zdb)")) << pane.screen();
    // The arrow up brings the last line back from the history.
    pane.keys({"Up", "Enter"});
    ASSERT_TRUE(pane.shows("(zdb) step\nStep 2 (001 JMP 000): no change\n")) << pane.screen();
    // A typing mistake mended with the cursor keys and backspace.
    pane.keys({"rgs", "Left", "Left", "e", "End", "z", "BSpace", "Enter"});
    ASSERT_TRUE(pane.shows("(zdb) regs\nR0 001  R1 000  R2 000  R3 000  PC 000  SP 255\n")) << pane.screen();

    // Tab completes a command name.
    pane.keys({"fin", "Tab", "Enter"});
    ASSERT_TRUE(pane.shows("(zdb) finish\nNot inside a call: every CALL run so far has had its RET.\n"))
        << pane.screen();

    // Without a step limit only Ctrl-C stops the endless loop; the session
    // goes on after it.
    pane.keys({"continue", "Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pane.keys({"C-c"});
    ASSERT_TRUE(pane.shows("Interrupted after ")) << pane.screen();
    // At the prompt Ctrl-C drops the line being typed.
    pane.keys({"delete all of this", "C-c"});
    pane.keys({"help quit", "Enter"});
    ASSERT_TRUE(pane.shows("(zdb) help quit\nquit, q\n  leave the debugger.\n")) << pane.screen();
    EXPECT_EQ(pane.screen().find("delete all of this\n"), std::string::npos) << pane.screen();
    EXPECT_TRUE(pane.alive());

    pane.keys({"C-d"});
    for (int i = 0; i < 200 && pane.alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pane.alive()) << "Ctrl-D at the prompt ends the debugger";
}

}  // namespace

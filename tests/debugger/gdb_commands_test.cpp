// The commands that follow gdb's habits, in process: what next reports over
// a call, bt against a fresh run after any mix of steps and reverse steps,
// the step limit, register watchpoints, disabled points, the reverse runs,
// the nearest name to an unknown command, and the warnings at the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "session.h"

using zorvi::debugger::Program;
using zorvi::debugger::Session;
using zorvi::debugger::SessionOptions;

namespace {

Program source(const std::string& text) {
    zorvi::debugger::SourceLoad load = zorvi::debugger::sourceProgram("t.asm", text);
    EXPECT_TRUE(load.ok) << load.errors;
    return std::move(load.program);
}

// A call that writes port 0 twice and keeps a register on the stack.
const char kPorts[] = R"(        jmp #main
#show
        push r1
        out 0
        inc r0
        out 0
        pop r1
        ret
#main
        mov 7,r0
        call #show
        stop
        end
)";

TEST(NextOverACall, ReportsEveryPortTheCallWrote) {
    const struct {
        const char* before;  // a command before the next, or ""
        const char* said;
    } kCases[] = {
        // Port 0 ends on 8 after 7 on the way: one change, the old value first.
        {"", "Steps 3 to 9 (012 CALL 002 to 009 RET): R0 007 -> 008, mem 255 000 -> 014, port 0 000 -> 008\n"},
        // Written, but it ends where it began.
        {"set port 0 8",
         "Steps 3 to 9 (012 CALL 002 to 009 RET): R0 007 -> 008, mem 255 000 -> 014, port 0 008 written again\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.before);
        Session s(source(kPorts));
        s.execute("step 2");
        if (*c.before != '\0') s.execute(c.before);
        EXPECT_EQ(s.execute("next"), std::string(c.said) + "=> 014  STOP               line 12: stop\n");
    }
}

// Nested calls, with pushes between the return addresses on the stack.
const char kNested[] = R"(        jmp #main
#inner
        push r0
        inc r1
        pop r0
        ret
#outer
        push r2
        call #inner
        call #inner
        pop r2
        ret
#main
        call #outer
        call #inner
        jmp #main
        end
)";

// bt after any mix of steps and reverse steps is what a fresh session
// stepped to the same count shows: the calls come back with the steps.
TEST(Backtrace, AfterReverseStepsIsTheFreshRunsBacktrace) {
    Session s(source(kNested));
    std::mt19937 random(20261225);
    for (int i = 0; i < 300; ++i) {
        const unsigned n = 1 + random() % 9;
        const char* command = random() % 3 == 0 ? "rs " : (random() % 2 == 0 ? "step " : "next ");
        s.execute(command + std::to_string(n));
        Session fresh(source(kNested));
        if (s.steps() > 0) fresh.execute("step " + std::to_string(s.steps()));
        SCOPED_TRACE(std::string(command) + std::to_string(n) + " to step " + std::to_string(s.steps()));
        ASSERT_EQ(s.execute("bt"), fresh.execute("bt"));
    }
    // And one deep in, by name: the return addresses, not the pushed bytes.
    Session deep(source(kNested));
    deep.execute("step 4");
    EXPECT_EQ(deep.execute("bt"),
              "#0  002  PUSH R0            line 3: push r0\n"
              "#1  return to 009 (mem 253), called at 007, line 9\n"
              "#2  return to 015 (mem 255), called at 013, line 14\n");
}

// A call that calls itself for ever, with SP set back to 100 before each
// CALL so that the stack never reaches the code: bt keeps the outermost 256
// calls and says how many inner ones it left out.
TEST(Backtrace, KeepsTheOutermostCallsAndSaysHowManyItLeftOut) {
    Session s(source("#again\n        mov 100,r0\n        mov r0,sp\n        call #again\n        ret\n        end\n"));
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    s.execute("step 900");  // 300 calls
    const std::string deep = s.execute("bt");
    EXPECT_EQ(lines(deep), 1 + 1 + 256);
    EXPECT_NE(deep.find("\n(44 inner calls are not kept)\n#1  return to 005 (mem 100), called at 003, line 4\n"),
              std::string::npos);
    EXPECT_NE(deep.find("\n#256  return to 005 (mem 100), called at 003, line 4\n"), std::string::npos);
    // Two RETs (at 005, which the first returns to) close inner calls that
    // are not kept: the kept ones stay.
    s.execute("set PC 5");
    s.execute("step 2");
    const std::string back = s.execute("bt");
    EXPECT_EQ(lines(back), 1 + 1 + 256);
    EXPECT_NE(back.find("\n(42 inner calls are not kept)\n"), std::string::npos);
    // Undone, the calls are as before (PC stays where set PC put it).
    s.execute("rs 2");
    const std::string again = s.execute("bt");
    EXPECT_TRUE(again.substr(again.find('\n')) == deep.substr(deep.find('\n')));
    s.execute("rs 300");  // 100 calls undone
    EXPECT_EQ(lines(s.execute("bt")), 1 + 200);
}

// Three nested loops of 1,054,745 steps, then STOP.
const char kLong[] = R"(        mov 8,r2
#c
        clear r1
#b
        clear r0
#a
        dec r0
        jnz #a
        dec r1
        jnz #b
        dec r2
        jnz #c
        stop
        end
)";

TEST(StepLimit, ZeroIsZeroTheDefaultIsAMillionAndNoneHasNoLimit) {
    SessionOptions zero;
    zero.maxSteps = 0;
    Session none(source(kLong), zero);
    EXPECT_EQ(none.execute("step"), "Step limit: 0 steps without a stop (--max-steps 0).\n"
                                    "=> 000  MOV 008,R2         line 1: mov 8,r2\n");
    EXPECT_EQ(none.steps(), 0u);

    Session limited(source(kLong));
    EXPECT_EQ(limited.execute("continue").rfind("Step limit: 1000000 steps without a stop (--max-steps 1000000).\n", 0),
              0u);
    EXPECT_EQ(limited.steps(), 1000000u);

    SessionOptions noLimit;
    noLimit.maxSteps = zorvi::debugger::kNoStepLimit;
    Session free(source(kLong), noLimit);
    EXPECT_EQ(free.execute("continue").rfind("Program stopped: STOP at 013.\n", 0), 0u);
    EXPECT_EQ(free.steps(), 1054745u);
}

// INC R0; JMP 0: R0 wraps to 0 at step 511, which sets Z.
Program counter() { return zorvi::debugger::imageProgram("c.bin", std::string("\xb0\xc1\x00", 3)); }

TEST(Watch, RegistersAndFlagsStopARunWhenTheyChange) {
    struct Case {
        const char* watch;
        const char* said;     // when it is set
        const char* stopped;  // the first line after continue
        std::uint64_t steps;
    };
    const Case kCases[] = {
        {"watch R0", "Watchpoint 1: R0 (now 000).\n", "Watchpoint 1: R0 000 -> 001.\n", 1},
        {"watch z", "Watchpoint 1: Z (now 0).\n", "Watchpoint 1: Z 0 -> 1.\n", 511},
        {"watch PC", "Watchpoint 1: PC (now 000).\n", "Watchpoint 1: PC 000 -> 001.\n", 1},
        {"watch R1", "Watchpoint 1: R1 (now 000).\n", "Step limit: 2000 steps without a stop (--max-steps 2000).\n",
         2000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.watch);
        SessionOptions o;
        o.maxSteps = 2000;
        Session s(counter(), o);
        EXPECT_EQ(s.execute(c.watch), c.said);
        const std::string out = s.execute("continue");
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.stopped);
        EXPECT_EQ(s.steps(), c.steps);
    }
}

TEST(Disable, ADisabledPointDoesNotStopARunUntilEnabled) {
    SessionOptions o;
    o.maxSteps = 100;
    Session s(counter(), o);
    s.execute("break 1");
    s.execute("watch R0");
    EXPECT_EQ(s.execute("disable"), "Disabled 1 2.\n");
    EXPECT_EQ(s.execute("continue").rfind("Step limit: 100 steps", 0), 0u);
    EXPECT_EQ(s.execute("info break"),
              "Num  Type        On   Where\n"
              "1    breakpoint  no   001\n"
              "2    watch       no   R0\n");
    EXPECT_EQ(s.execute("enable 1"), "Enabled 1.\n");
    EXPECT_EQ(s.execute("continue"), "Breakpoint 1 at 001.\nStep 101 (000 INC R0): R0 050 -> 051\n=> 001  JMP 000\n");
    EXPECT_EQ(s.execute("enable 3"), "No breakpoint or watchpoint \"3\". See info break.\n");
    EXPECT_TRUE(s.lastCommandRefused());
}

TEST(ReverseContinue, GoesBackToABreakpointAWatchedChangeOrTheStart) {
    Session s(counter());
    s.execute("step 20");
    EXPECT_EQ(s.execute("reverse-continue"), "Went back 20 steps to the start. Now after step 0.\n"
                                             "=> 000  INC R0\n");
    s.execute("step 20");
    s.execute("break 1");
    // Undone: step 20, the JMP; the machine is back on it.
    EXPECT_EQ(s.execute("rc"), "Breakpoint 1 at 001.\nWent back 1 step. Now after step 19.\n=> 001  JMP 000\n");
    s.execute("delete");
    s.execute("watch R0");
    // Undone: step 19 made R0 10 (it had been 9); PC back on the INC.
    EXPECT_EQ(s.execute("rc"), "Watchpoint 2: step 19 changed R0 009 -> 010.\n"
                               "Went back 1 step. Now after step 18.\n=> 000  INC R0\n");
    EXPECT_EQ(s.execute("reverse-finish"), "Not inside a call: there is no CALL to go back to.\n");
}

TEST(Print, ShowsRegistersFlagsSymbolsAndBytes) {
    Session s(source("$BIG 1000\n$NEG -5\n$T 200\n#top\n        mov 5,r1\n        stop\n        end\n"));
    s.execute("step");
    s.execute("set mem 200 9");
    s.execute("set C 1");
    const struct {
        const char* command;
        const char* said;
    } kCases[] = {
        {"p r1", "R1 = 005  0x05  00000101\n"},
        {"print PC", "PC = 002  0x02  00000010\n"},
        {"p c", "C = 1\n"},
        {"p $t", "$T = 200\n"},
        {"p $big", "$BIG = 1000\n"},
        {"p $neg", "$NEG = -5\n"},
        {"p #TOP", "#TOP = 000\n"},
        {"p *200", "mem 200 = 009  0x09  00001001\n"},
        {"p *$t", "mem 200 ($T) = 009  0x09  00001001\n"},
        {"p *:5", "mem 000 (:5) = 209  0xD1  11010001\n"},  // MOV 5,R1
        {"p *$big", "\"$big\" is 1000, which is no address.\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(s.execute(c.command), c.said);
    }
}

TEST(UnknownCommands, NameTheNearestCommand) {
    const struct {
        const char* typed;
        const char* nearest;
    } kCases[] = {
        {"stpe", "step"},     {"contnue", "continue"}, {"brak", "break"},      {"DISPLY", "display"},
        {"reverse-stp", "reverse-step"}, {"wath", "watch"}, {"infos", "info"}, {"nxt", "next"}, {"nope", ""},
        {"?", ""},           {"xyz", ""}, {"#MAIN", ""},
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(zorvi::debugger::nearestCommand(c.typed), c.nearest);
        EXPECT_EQ(zorvi::debugger::canonicalCommand(c.typed), "");
    }
}

TEST(Warnings, AreShownAtTheStartAtMostTwentyOfThem) {
    std::string text;
    for (int i = 0; i < 25; ++i) text += "        mov 300,r0\n";
    text += "        end\n";
    Session s(source(text));
    zorvi::debugger::StringSink start;
    s.writeStart(start);
    const std::string& out = start.text();
    EXPECT_EQ(out.rfind("Program t.asm: assembled in memory, 25 instructions in 50 bytes.\n26 warnings:\n", 0), 0u);
    std::size_t shown = 0;
    for (std::size_t at = out.find(": warning: "); at != std::string::npos; at = out.find(": warning: ", at + 1))
        ++shown;
    EXPECT_EQ(shown, 20u);
    EXPECT_NE(out.find("\n... and 6 more (zorviEnsamblador shows them all).\nType help for the commands.\n"),
              std::string::npos);
    // A source without warnings says none.
    Session clean(source("        stop\n        end\n"));
    zorvi::debugger::StringSink quiet;
    clean.writeStart(quiet);
    EXPECT_EQ(quiet.text().find("warning"), std::string::npos);
}

}  // namespace

// Bad commands: each gets its message, changes nothing, and the session goes
// on. Then a long stream of random lines built from the commands' own words
// and from junk, which must never crash the session (the suite also runs
// under AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "run_program.h"
#include "session.h"

using zorvi::debugger::Program;
using zorvi::debugger::Session;

namespace {

// Reads the image from disk again at each call, so each test starts its session on a program of
// its own. It is given as an image and not as a source, which is why the table below expects "No
// source" wherever a #LABEL, $VARIABLE or :LINE is well formed.
Program calls() {
    return zorvi::debugger::imageProgram(
        "calls.bin", testsupport::readFile(std::string(ZORVI_DEBUGGER_PROGRAMS) + "/calls.bin"));
}

// One row: a line handed to execute as it stands, and the whole text that must come back. The text
// is compared for equality, so it includes the final line end.
struct BadCommand {
    const char* line;
    const char* said;
};

const BadCommand kBadCommands[] = {
    {"xyz", "Unknown command \"xyz\". Type help for the commands.\n"},
    {"STEPS", "Unknown command \"STEPS\"; the nearest is step. Type help for the commands.\n"},
    {"step 0", "Bad count \"0\": give a number from 1 to 1000000000.\n"},
    {"step -1", "Bad count \"-1\": give a number from 1 to 1000000000.\n"},
    {"step 99999999999999999999999", "Bad count \"99999999999999999999999\": give a number from 1 to 1000000000.\n"},
    {"step 1000000001", "Bad count \"1000000001\": give a number from 1 to 1000000000.\n"},
    {"step 0x", "Bad count \"0x\": give a number from 1 to 1000000000.\n"},
    {"step 2 3", "Too many words: step takes at most a count.\n"},
    {"next x", "Bad count \"x\": give a number from 1 to 1000000000.\n"},
    {"rs 1e3", "Bad count \"1e3\": give a number from 1 to 1000000000.\n"},
    {"continue 5", "continue takes no words after it.\n"},
    {"finish", "Not inside a call: every CALL run so far has had its RET.\n"},
    {"finish now", "finish takes no words after it.\n"},
    {"until", "until needs one address: until ADDR (a number, #LABEL or :LINE).\n"},
    {"until 256", "Bad address \"256\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"break", "break needs one address: break ADDR (a number, #LABEL or :LINE).\n"},
    {"break 0x100", "Bad address \"0x100\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"break -4", "Bad address \"-4\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"break #MAIN", "No source: \"#MAIN\" needs the program given as a .asm file.\n"},
    {"break :3", "No source: \":3\" needs the program given as a .asm file.\n"},
    {"b 1 2", "break needs one address: break ADDR (a number, #LABEL or :LINE).\n"},
    {"delete 7", "No breakpoint or watchpoint \"7\". See info break.\n"},
    {"delete one", "No breakpoint or watchpoint \"one\". See info break.\n"},
    {"delete", "No breakpoints or watchpoints to delete.\n"},
    {"info", "info shows: info break (breakpoints and watchpoints), info registers (i r), info display.\n"},
    {"info frames", "info shows: info break (breakpoints and watchpoints), info registers (i r), info display.\n"},
    {"watch", "watch needs an address, a port or a register: watch ADDR, watch port P, watch R0.\n"},
    {"watch port", "watch needs an address, a port or a register: watch ADDR, watch port P, watch R0.\n"},
    {"watch port 10", "Bad port \"10\": the ports are 0 to 9.\n"},
    {"watch 300", "Bad address \"300\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"regs now", "regs takes no words after it.\n"},
    {"mem", "mem needs one or two addresses: mem A [B].\n"},
    {"mem 1 2 3", "mem needs one or two addresses: mem A [B].\n"},
    {"mem 10 5", "mem 010 005: the second address is below the first.\n"},
    {"mem 0 999", "Bad address \"999\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"ports 1", "ports takes no words after it.\n"},
    {"stack 1", "stack takes no words after it.\n"},
    {"list 1 2", "list takes at most one address: list [ADDR].\n"},
    {"list $X", "No source: \"$X\" needs the program given as a .asm file.\n"},
    {"set", "set needs a target and a value: set R0..R3|PC|SP|S|Z|C|RSI V, set mem ADDR V..., set port P V.\n"},
    {"set R0", "set needs a target and a value: set R0..R3|PC|SP|S|Z|C|RSI V, set mem ADDR V..., set port P V.\n"},
    {"set R4 1", "Unknown register \"R4\": set R0..R3, PC, SP, S, Z, C, RSI, mem or port.\n"},
    {"set R0 256", "Bad value \"256\": give a number from 0 to 255.\n"},
    {"set R0 -1", "Bad value \"-1\": give a number from 0 to 255.\n"},
    {"set Z 2", "Bad flag value \"2\": a flag is 0 or 1.\n"},
    {"set PC 300", "Bad address \"300\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"set mem 10", "set mem needs an address and at least one value: set mem ADDR V...\n"},
    {"set mem 255 1 2", "2 values from 255 run past address 255; nothing was set.\n"},
    {"set mem 10 1 2 300", "Bad value \"300\": give a number from 0 to 255.\n"},
    {"set port 10 1", "Bad port \"10\": the ports are 0 to 9.\n"},
    {"set port 1", "set port needs a port and a value: set port P V.\n"},
    {"input", "input needs a port and its values: input P V... (no values: no input).\n"},
    {"input 10 1", "Bad port \"10\": the ports are 0 to 9.\n"},
    {"input 3 1 x", "Bad value \"x\": give a number from 0 to 255.\n"},
    {"trace", "trace takes on or off.\n"},
    {"trace maybe", "trace takes on or off.\n"},
    {"restart now", "restart takes no words after it.\n"},
    {"help nope", "No help for \"nope\". Type help for the commands.\n"},
    {"help step next", "No help for \"step\". Type help for the commands.\n"},
    {"\x01\x02\xff", "Unknown command \"?\". Type help for the commands.\n"},
    {"\xc3\xa9tape", "Unknown command \"??tape\". Type help for the commands.\n"},
    {"#MAIN", "Unknown command \"#MAIN\". Type help for the commands.\n"},
    {"\x01", "The line holds only control characters. Type help for the commands.\n"},
    {"stpe", "Unknown command \"stpe\"; the nearest is step. Type help for the commands.\n"},
    {"p", "print needs one thing to print: print R0, print Z, print $VAR, print #LABEL, print *ADDR.\n"},
    {"p R0 R1", "print needs one thing to print: print R0, print Z, print $VAR, print #LABEL, print *ADDR.\n"},
    {"p 5", "Cannot print \"5\": give a register or flag (R0..R3, PC, SP, RSI, S, Z, C), $VARIABLE, #LABEL, or "
            "*ADDR for the byte at ADDR.\n"},
    {"p R9", "Cannot print \"R9\": give a register or flag (R0..R3, PC, SP, RSI, S, Z, C), $VARIABLE, #LABEL, or "
             "*ADDR for the byte at ADDR.\n"},
    {"p #MAIN", "No source: \"#MAIN\" needs the program given as a .asm file.\n"},
    {"p *300", "Bad address \"300\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"x/0 1", "Bad count in \"x/0\": write x/N ADDR with N from 1 to 256.\n"},
    {"x/257 0", "Bad count in \"x/257\": write x/N ADDR with N from 1 to 256.\n"},
    {"x/q 0", "Bad count in \"x/q\": write x/N ADDR with N from 1 to 256.\n"},
    {"x/4", "x needs one address: x/N ADDR (N bytes from ADDR).\n"},
    {"x", "x needs one address: x/N ADDR (N bytes from ADDR).\n"},
    {"tbreak", "tbreak needs one address: tbreak ADDR (a number, #LABEL or :LINE).\n"},
    {"break *", "Bad address \"*\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"break **4", "Bad address \"*4\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"watch R4", "Bad address \"R4\": give a number from 0 to 255, #LABEL, $VARIABLE or :LINE.\n"},
    {"display 1 2", "display takes one thing to show after every stop: display R0, display *ADDR.\n"},
    {"undisplay 4", "No display \"4\". See display.\n"},
    {"disable 5", "No breakpoint or watchpoint \"5\". See info break.\n"},
    {"enable x", "No breakpoint or watchpoint \"x\". See info break.\n"},
    {"reverse-finish", "Not inside a call: there is no CALL to go back to.\n"},
    {"reverse-continue 1", "reverse-continue takes no words after it.\n"},
    {"rn 0", "Bad count \"0\": give a number from 1 to 1000000000.\n"},
    {"bt 1", "bt takes no words after it.\n"},
    {"undisplay", "No displays to delete.\n"},
    {"disable", "No breakpoints or watchpoints.\n"},
    {"run 1", "run takes no words after it.\n"},
    {"fin 1", "finish takes no words after it.\n"},
};

// Runs the whole table on one session stopped in mid-program, and compares the machine with a copy
// after each row, so a command that did part of its work before refusing is caught at its own row.
// For example, "set mem 10 1 2 300" must not leave the 1 and the 2 in memory.
TEST(BadCommands, GetTheirMessageAndChangeNothing) {
    Session s(calls());
    // Three steps run JMP 008, MOV 003,R0 and MOV 077,R1 and stop at 012, before the CALL. The
    // registers then hold values other than zero, so a reset would show, and "finish" and
    // "reverse-finish" still have no call to work on.
    s.execute("step 3");
    // A copy, not a reference: the checks in the loop need the state as it was after step 3,
    // whatever the session does to its own machine later.
    const zorvi::ProcessorState before = s.machine();
    for (const BadCommand& c : kBadCommands) {
        // Names the row in a failure, since the checks below are the same lines of code for the
        // whole table.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(s.execute(c.line), c.said);
        // The refusal is also kept as a flag apart from the text, so both have to agree that the
        // command failed.
        EXPECT_TRUE(s.lastCommandRefused());
        EXPECT_FALSE(s.quitRequested());
        EXPECT_EQ(s.steps(), 3u);
        // ASSERT ends the test at the first byte that differs; with EXPECT, a wiped memory would
        // report a failure for one address after another.
        for (int a = 0; a < zorvi::kMemorySize; ++a) ASSERT_EQ(s.machine().memoria[a], before.memoria[a]);
        for (int r = 0; r < 4; ++r) EXPECT_EQ(s.machine().REG[r], before.REG[r]);
        EXPECT_EQ(s.machine().xPC, before.xPC);
        EXPECT_EQ(s.machine().xSP, before.xSP);
        EXPECT_EQ(s.machine().xRS, before.xRS);
    }
    // And the session goes on.
    EXPECT_EQ(s.execute("step"), "Step 4 (012 CALL 002): SP 255 -> 254, mem 255 000 -> 014\n=> 002  PUSH R1\n");
}

// Two different limits: a line over 4096 characters is refused before any of it is run, while a
// long word inside an acceptable line is only shortened where the message quotes it.
TEST(BadCommands, ALineTooLongIsRefusedWhole) {
    Session s(calls());
    // "step " and 5000 digits make 5005 characters, 909 past the limit.
    const std::string longLine = "step " + std::string(5000, '1');
    EXPECT_EQ(s.execute(longLine), "The line is too long (at most 4096 characters).\n");
    // Had the line been cut to its first 4096 characters and run, it would have been a step
    // command with a bad count; neither that message nor any step may come.
    EXPECT_EQ(s.steps(), 0u);
    EXPECT_EQ(s.execute("break " + std::string(100, '9')),
              "Bad address \"9999999999999999999999999999999999999999...\": give a number from 0 to 255, "
              "#LABEL, $VARIABLE or :LINE.\n");
}

// The limit counts breakpoints and watchpoints together. Deleting one makes room for one more, but
// its number is not given out again.
TEST(BadCommands, BreakpointsAndWatchpointsStopAtAThousand) {
    Session s(calls());
    EXPECT_EQ(s.execute("break 4"), "Breakpoint 1 at 004.\n");
    // One break and 999 repeats make 1000. This needs a second breakpoint at the same address to
    // be accepted with a number of its own, which "delete 1000" below confirms.
    for (int i = 1; i < 1000; ++i) s.execute("");  // the empty line repeats break 4
    const std::string full = "At most 1000 breakpoints and watchpoints: delete some first.\n";
    // The three refusals cover the three ways to add an entry used here: a breakpoint, a watched
    // address and a watched port.
    EXPECT_EQ(s.execute("break 5"), full);
    EXPECT_EQ(s.execute("watch 5"), full);
    EXPECT_EQ(s.execute("watch port 1"), full);
    EXPECT_EQ(s.execute("delete 1000"), "Deleted breakpoint 1000.\n");
    // Number 1001 shows two things: the freed 1000 is not reused, and the three refused commands
    // above used up no numbers.
    EXPECT_EQ(s.execute("watch port 1"), "Watchpoint 1001: port 1 (now 000).\n");
}

// An empty line repeats the last command only when that one succeeded; a
// line of control bytes is no empty line and repeats nothing.
TEST(BadCommands, AnEmptyLineRepeatsOnlyACommandThatSucceeded) {
    Session s(calls());
    // Nothing has been run yet, so there is nothing to repeat, and the answer is empty text and
    // not an error.
    EXPECT_EQ(s.execute(""), "");
    EXPECT_EQ(s.execute("   \t "), "");
    EXPECT_EQ(s.execute("nope"), "Unknown command \"nope\". Type help for the commands.\n");
    EXPECT_EQ(s.execute(""), "");

    // The jump moves PC from 000 to 008 and is still reported as "no change": the new PC shows
    // only in the => line.
    const std::string step1 = "Step 1 (000 JMP 008): no change\n=> 008  MOV 003,R0\n";
    EXPECT_EQ(s.execute("step"), step1);
    // A line of blanks counts as empty, so it repeats the step and runs the second instruction.
    EXPECT_EQ(s.execute(" "), "Step 2 (008 MOV 003,R0): R0 000 -> 003\n=> 010  MOV 077,R1\n");
    // A refused command also makes the session forget the good one before it: the empty line that
    // follows must not go back to the earlier "step", so the count stays at 2.
    EXPECT_EQ(s.execute("step 0"), "Bad count \"0\": give a number from 1 to 1000000000.\n");
    EXPECT_EQ(s.execute(""), "");
    EXPECT_EQ(s.steps(), 2u);

    const std::string control = "The line holds only control characters. Type help for the commands.\n";
    // Puts a command that can be repeated just before the loop. If the first control line were
    // taken for an empty one, it would step again and the count would reach 4.
    s.execute("step");
    for (const char* line : {"\x01", "\x1b", "\x7f", " \x04 ", "\x1b[A"}) {
        // PrintToString writes the control bytes as escapes, so that a failure message stays
        // readable.
        SCOPED_TRACE(testing::PrintToString(line));
        // Only the escape byte is dropped; "[A" is left and is looked up as a command word.
        if (std::string(line) == "\x1b[A") {
            // An escape sequence that reached the line leaves a word, not an empty line.
            EXPECT_EQ(s.execute(line), "Unknown command \"[A\". Type help for the commands.\n");
        } else {
            // Blanks around a control byte make no difference: " \x04 " gets this message too,
            // although without that byte it would be an empty line.
            EXPECT_EQ(s.execute(line), control);
        }
        // The refused line before it leaves nothing to repeat, so the count must still be 3 after
        // each round.
        EXPECT_EQ(s.execute(""), "");
        EXPECT_EQ(s.steps(), 3u);
    }
}

// Random lines from the commands' words, numbers at and past their limits,
// labels and junk bytes: every command ends its text with a line end, and
// the session never fails.
TEST(BadCommands, RandomLinesNeverCrashTheSession) {
    // "quit" must stay out of this list, because the loop asserts that no line asks to quit. The
    // empty verb yields empty lines, which may repeat the last command, and lines where an
    // argument stands in the command's place.
    const std::vector<std::string> verbs = {
        "step", "s", "next", "n", "continue", "c", "until", "finish", "reverse-step", "rs", "break", "b",
        "delete", "info", "watch", "regs", "mem", "ports", "stack", "list", "set", "input", "trace", "restart",
        "help", "", "x"};
    // Holds values on both sides of a limit, such as 255 and 256 or 0xff and 0x100. The zero byte
    // is built with std::string(1, '\0') because the literal "\0" would convert to an empty
    // string.
    const std::vector<std::string> args = {
        "0", "1", "2", "3", "9", "10", "12", "100", "254", "255", "256", "-1", "0x", "0xff", "0x100",
        "99999999999999999999", "1000000000", "port", "mem", "R0", "R3", "PC", "SP", "S", "Z", "C", "RSI",
        "on", "off", "break", "#MAIN", "$X", ":1", ":0", ":", "#", "$", "\x7f", "\xff\xfe", std::string(1, '\0'),
        "step"};
    zorvi::debugger::SessionOptions options;
    // The lists can produce "continue" and counts up to 1000000000, so a low step limit keeps the
    // 20000 lines from taking too long.
    options.maxSteps = 300;
    Session s(calls(), options);
    // The seed is fixed and the picks use plain remainders of mt19937, whose numbers the C++
    // standard fixes, so each run tries the same lines. Changing either list or the order of the
    // picks changes the whole stream.
    std::mt19937 random(20261224);
    for (int i = 0; i < 20000; ++i) {
        std::string line = verbs[random() % verbs.size()];
        // From 0 to 4 arguments, so lines with too few and with too many words both occur.
        const unsigned words = random() % 5;
        for (unsigned w = 0; w < words; ++w) line += " " + args[random() % args.size()];
        // Shows the line at which a check failed. The state it met comes from the lines before it,
        // so that line alone on a new session may not fail again.
        SCOPED_TRACE(line);
        const std::string out = s.execute(line);
        // Empty text is a proper answer, as for an empty line with nothing to repeat, and calling
        // back() on an empty string would be undefined.
        if (!out.empty()) {
            ASSERT_EQ(out.back(), '\n');
        }
        ASSERT_FALSE(s.quitRequested());
    }
    // After all the random lines the session must still obey: quit prints nothing and only sets
    // the flag.
    EXPECT_EQ(s.execute("quit"), "");
    EXPECT_TRUE(s.quitRequested());
}

}  // namespace

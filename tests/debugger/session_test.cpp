// The session core in process: steps and their history, free runs and what
// stops them, inputs, and the trace, each checked against the machine.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "run_program.h"
#include "session.h"

using zorvi::ProcessorState;
using zorvi::debugger::Program;
using zorvi::debugger::Session;
using zorvi::debugger::SessionOptions;

namespace {

// The one name serves twice: as the program's name in the session and as the file to read under
// ZORVI_DEBUGGER_PROGRAMS.
Program imageFile(const std::string& name) {
    return zorvi::debugger::imageProgram(
        name, testsupport::readFile(std::string(ZORVI_DEBUGGER_PROGRAMS) + "/" + name));
}

// Takes machine code in decimal and narrows each value to one byte, so values belong in 0 to 255.
// The image grows by push_back rather than from a C string, so a zero byte, like the operand of
// JMP 0, stays in it.
Program bytes(std::initializer_list<unsigned> codes) {
    std::string image;
    for (unsigned c : codes) image.push_back(static_cast<char>(c));
    return zorvi::debugger::imageProgram("test.bin", image);
}

// Field by field: the padding of the struct is no part of the machine.
void expectSameMachine(const ProcessorState& a, const ProcessorState& b) {
    // ASSERT here leaves this helper at the first differing address, which gives one failure
    // instead of one for every later address. It does not end the calling test, which goes on
    // after the call.
    for (int i = 0; i < zorvi::kMemorySize; ++i) ASSERT_EQ(a.memoria[i], b.memoria[i]) << "address " << i;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(a.REG[r], b.REG[r]) << "R" << r;
    for (int p = 0; p < zorvi::kPortCount; ++p) EXPECT_EQ(a.puertos[p], b.puertos[p]) << "port " << p;
    EXPECT_EQ(a.xPC, b.xPC);
    EXPECT_EQ(a.xSP, b.xSP);
    EXPECT_EQ(a.xRS, b.xRS);
    EXPECT_EQ(a.xRSI, b.xRSI);
    EXPECT_EQ(a.testPort, b.testPort);
}

// For runs over the history's whole depth, which the step limit must not cut short.
SessionOptions noLimit() {
    SessionOptions o;
    o.maxSteps = zorvi::debugger::kNoStepLimit;
    return o;
}

// INC R0; MOV R0,(200); JMP 0: steps that change a register, memory, nothing.
const std::initializer_list<unsigned> kCounter = {176, 216, 200, 193, 0};

// The loop has three steps, so 10500 steps are 3500 rounds and R0 wraps past 255 many times on the
// way. Step 500 is 166 rounds and two steps: R0 is 167, stored at 200 as well, and PC is on the
// JMP at 003. The undone machine must match one that was stepped there directly.
TEST(ReverseStep, UndoesTheLastTenThousandStepsExactly) {
    Session s(bytes(kCounter), noLimit());
    s.execute("step 10500");
    ASSERT_EQ(s.steps(), 10500u);
    EXPECT_EQ(s.execute("rs 10000"), "Went back 10000 steps. Now after step 500.\n=> 003  JMP 000\n");

    Session fresh(bytes(kCounter), noLimit());
    fresh.execute("step 500");
    expectSameMachine(s.machine(), fresh.machine());
    // The count still says 500, but steps 1 to 500 have dropped out of the history. The refusal
    // therefore differs from the one given to a machine at its start, which the next test checks.
    EXPECT_EQ(s.execute("rs"),
              "No step to go back over: the history keeps the last 10000 steps and they have all been undone.\n");
}

// Asking for more than is kept goes back as far as possible instead of being refused: 10007 -
// 10000 leaves step 7, two rounds and one INC, with PC at 001.
TEST(ReverseStep, TakesWhatIsKeptWhenAskedForMore) {
    Session s(bytes(kCounter), noLimit());
    s.execute("step 10007");
    EXPECT_EQ(s.execute("rs 20000"),
              "Went back 10000 steps; no earlier step is kept. Now after step 7.\n=> 001  MOV R0,(200)\n");
    Session fresh(bytes(kCounter));
    EXPECT_EQ(fresh.execute("rs"), "No step to go back over: the machine is at its start.\n");
}

// Going back over a step that read an input must also give that input back. Otherwise the second
// run would read a later value, or none, and end with another total.
TEST(ReverseStep, ThenTheSameStepsAgainGiveTheSameMachineWithItsInputs) {
    Session s(imageFile("io.bin"));
    s.execute("input 3 4 5 6 0");
    for (const char* back : {"1", "2", "5", "7"}) {
        SCOPED_TRACE(back);
        s.execute("restart");
        s.execute("continue");
        // A copy, since the session goes on to change its own machine below.
        const ProcessorState end = s.machine();
        const auto steps = s.steps();
        s.execute(std::string("rs ") + back);
        s.execute("continue");
        EXPECT_EQ(s.steps(), steps);
        expectSameMachine(s.machine(), end);
    }
    EXPECT_EQ(s.machine().puertos[1], 15);  // 4 + 5 + 6
}

TEST(Next, RunsACallAsOneStepAndFinishRunsToItsReturn) {
    // calls.bin: JMP 8 / the routine at 2 triples R0 / MOV 3,R0; MOV 77,R1;
    // CALL 2 at 12; OUT 0; CALL 2 at 16; OUT 1; STOP.
    Session s(imageFile("calls.bin"));
    s.execute("step 3");
    // Guards the texts below: after JMP and two MOVs the next step must be the CALL.
    ASSERT_EQ(s.machine().xPC, 12);
    // What the whole call changed: R0 tripled, R1 pushed and popped, the
    // return address left on the stack; SP is back where it was.
    EXPECT_EQ(s.execute("next"),
              "Steps 4 to 10 (012 CALL 002 to 007 RET): R0 003 -> 009, mem 254 000 -> 077, mem 255 000 -> 014\n"
              "=> 014  OUT 000\n");
    EXPECT_EQ(s.machine().REG[0], 9);
    EXPECT_EQ(s.machine().REG[1], 77);
    // OUT 0 and the second CALL are steps 11 and 12. The two after them, PUSH R1 and MOV R0,R1,
    // are left out of what finish reports, so its range starts at 15 with R1 already 9 and SP at
    // 253: one byte down for the return address, one for the push.
    s.execute("step 2");
    ASSERT_EQ(s.machine().xPC, 2);
    s.execute("step 2");
    // The rest of the call, from where finish began.
    EXPECT_EQ(s.execute("finish"),
              "Returned from the call (RET at 007).\n"
              "Steps 15 to 18 (004 ADD R1,R0 to 007 RET): R0 009 -> 027, R1 009 -> 077, SP 253 -> 255\n"
              "=> 018  OUT 001\n");
    EXPECT_EQ(s.machine().REG[0], 27);
    // The RET has closed the second call, so no call is open and finish refuses rather than
    // running on.
    EXPECT_EQ(s.execute("finish"), "Not inside a call: every CALL run so far has had its RET.\n");
}

// A breakpoint inside the routine wins over running the call to its RET. The CALL, the PUSH and
// the MOV are steps 4 to 6; the report then covers just the last step, not the call so far.
TEST(Next, StopsInsideTheCallAtABreakpoint) {
    Session s(imageFile("calls.bin"));
    s.execute("step 3");
    s.execute("break 4");
    EXPECT_EQ(s.execute("next"), "Breakpoint 1 at 004.\nStep 6 (003 MOV R0,R1): R1 077 -> 003\n"
                                 "=> 004  ADD R1,R0\n");
}

TEST(FreeRuns, StopAtTheStepLimitAndWhenInterrupted) {
    SessionOptions o;
    o.maxSteps = 50;
    // Declared before the session, which holds a pointer to it, and of the type a signal handler
    // may write.
    volatile std::sig_atomic_t flag = 0;
    o.interrupt = &flag;
    Session s(bytes({176, 193, 0}), o);
    EXPECT_EQ(s.execute("continue"),
              "Step limit: 50 steps without a stop (--max-steps 50).\nStep 50 (001 JMP 000): no change\n"
              "=> 000  INC R0\n");
    // Two steps a round: 50 steps are 25 INCs, and PC is back at 000.
    EXPECT_EQ(s.machine().REG[0], 25);
    // Stands in for Ctrl-C arriving before the run takes its first step. The run must stop with
    // the count unchanged and clear the flag itself, or the following run would be interrupted
    // too.
    flag = 1;
    EXPECT_EQ(s.execute("until 200"), "Interrupted after 0 steps.\n=> 000  INC R0\n");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(s.steps(), 50u);
}

TEST(Watch, StopsWhenTheByteChangesAndTellsBreakpointsBeside) {
    // MOV 5,R0; MOV R0,(200); MOV R0,(200); INC R0; MOV R0,(200); STOP
    Session s(bytes({208, 5, 216, 200, 216, 200, 176, 216, 200, 170}));
    EXPECT_EQ(s.execute("watch 200"), "Watchpoint 1: mem 200 (now 000).\n");
    // Address 9 is where PC lands after the last write, so step 5 meets both points at once and
    // both must be told, the watchpoint first.
    EXPECT_EQ(s.execute("break 9"), "Breakpoint 2 at 009.\n");
    EXPECT_EQ(s.execute("c"), "Watchpoint 1: mem 200 000 -> 005.\nStep 2 (002 MOV R0,(200)): mem 200 000 -> 005\n"
                              "=> 004  MOV R0,(200)\n");
    // Writing the same value again is no change.
    EXPECT_EQ(s.execute("c"), "Watchpoint 1: mem 200 005 -> 006.\nBreakpoint 2 at 009.\n"
                              "Step 5 (007 MOV R0,(200)): mem 200 005 -> 006\n=> 009  STOP\n");
    // The run starts on breakpoint 2 and does not stop at it again. STOP ends the run without
    // counting as a step, so no step line is printed.
    EXPECT_EQ(s.execute("c"), "Program stopped: STOP at 009.\n=> 009  STOP\n");
}

// Unlike a watched byte, a watched port stops the run on the write itself, so the second OUT 2
// reports 005 -> 005. The OUT to port 3 passes without a stop.
TEST(WatchPort, StopsAtEveryWriteOfThePortAlsoOfTheSameValue) {
    // MOV 5,R0; OUT 2; OUT 2; OUT 3; STOP
    Session s(bytes({208, 5, 206, 2, 206, 2, 206, 3, 170}));
    s.execute("watch port 2");
    EXPECT_EQ(s.execute("c"), "Watchpoint 1: port 2 000 -> 005.\nStep 2 (002 OUT 002): port 2 000 -> 005\n"
                              "=> 004  OUT 002\n");
    EXPECT_EQ(s.execute("c"), "Watchpoint 1: port 2 005 -> 005.\nStep 3 (004 OUT 002): port 2 005 written again\n"
                              "=> 006  OUT 003\n");
    EXPECT_EQ(s.execute("c"), "Program stopped: STOP at 008.\nStep 4 (006 OUT 003): port 3 000 -> 005\n"
                              "=> 008  STOP\n");
}

TEST(Trace, PrintsWhatZorviPrintsForEveryStep) {
    Session s(imageFile("countdown.bin"));
    s.execute("trace on");
    const std::string out = s.execute("continue");
    // zorvi's whole output on the same image, less its start text.
    const std::string zorvi = testsupport::readFile(testsupport::fixturePath("simulator/countdown.out"));
    // The first such sequence ends the start text; what follows it is the run.
    const std::string start = "*\n\n";
    const std::string run = zorvi.substr(zorvi.find(start) + start.size());
    // An ASSERT, because the substr at run.size() below would throw if the output were shorter.
    ASSERT_GE(out.size(), run.size());
    EXPECT_EQ(out.substr(0, run.size()), run);
    // After the trace comes the usual report of a stopped run, which tracing does not replace.
    EXPECT_EQ(out.substr(run.size()),
              "Program stopped: STOP at 007.\nStep 16 (005 JNZ 002): no change\n=> 007  STOP\n");
}

TEST(Restart, StartsAgainWithBreakpointsAndInputsKept) {
    Session s(imageFile("io.bin"));
    s.execute("input 3 1 2 0");
    // The refused command takes no number, which is why the next breakpoint is number 1.
    s.execute("break #done");  // no source: refused
    s.execute("break 8");
    s.execute("set mem 100 7");
    s.execute("c");
    EXPECT_EQ(s.machine().REG[1], 3);
    s.execute("restart");
    EXPECT_EQ(s.steps(), 0u);
    // The byte set by hand is gone: restart goes back to the image as loaded.
    EXPECT_EQ(s.machine().memoria[100], 0);
    // 21 characters are the whole first line with its line break.
    EXPECT_EQ(s.execute("c").substr(0, 21), "Breakpoint 1 at 008.\n");
    // The total is 1 + 2 again, so the second run read the inputs from the first one on.
    EXPECT_EQ(s.machine().REG[1], 3);
}

}  // namespace

namespace {

// Addresses in a source program: labels and variables in any case, lines
// (a comment or label line stands for the next instruction), and the ways
// each can be wrong.
TEST(SourceAddresses, ResolveToTheAddressOrSayWhyNot) {
    const char* source =
        "/ table\n"         // 1
        "$BIG 300\n"        // 2
        "$SMALL 7\n"        // 3
        "        mov 1,r0\n"  // 4: 000
        "#again\n"          // 5
        "        inc r0\n"  // 6: 002
        "        jmp #again\n"  // 7: 003
        "        end\n"     // 8
        "\n";               // 9
    zorvi::debugger::SourceLoad load = zorvi::debugger::sourceProgram("t.asm", source);
    ASSERT_TRUE(load.ok) << load.errors;
    Session s(std::move(load.program));
    const struct {
        const char* command;
        const char* said;
    } kCases[] = {
        {"break #AGAIN", "Breakpoint 1 at 002, line 6.\n"},
        {"break #again", "Breakpoint 2 at 002, line 6.\n"},
        {"break :5", "Breakpoint 3 at 002, line 6.\n"},
        {"break :1", "Breakpoint 4 at 000, line 4.\n"},
        {"break $small", "Breakpoint 5 at 007.\n"},
        {"break :8", "No instruction at or after line 8.\n"},
        {"break :10", "Line 10 is past the end of t.asm (9 lines).\n"},
        {"break :0", "Bad line \":0\": write :LINE with a line number from 1.\n"},
        {"break :x", "Bad line \":x\": write :LINE with a line number from 1.\n"},
        {"break :", "Bad line \":\": write :LINE with a line number from 1.\n"},
        {"break $BIG", "\"$BIG\" is 300, which is no address.\n"},
        {"break #", "No label \"#\" in t.asm.\n"},
        {"break $NOPE", "No variable \"$NOPE\" in t.asm.\n"},
        {"delete", "Deleted all 5 breakpoints and watchpoints.\n"},
        {"break :6", "Breakpoint 6 at 002, line 6.\n"},
        // Both reasons are told.
        {"until #again", "Reached 002.\nBreakpoint 6 at 002.\nStep 1 (000 MOV 001,R0): R0 000 -> 001\n"
                         "=> 002  INC R0             line 6: inc r0\n"},
        {"list", "   000  MOV 001,R0         line 4: mov 1,r0\n"
                 "=>*002  INC R0             line 6: inc r0\n"
                 "   003  JMP 002            line 7: jmp #again\n"},
    };
    // One session runs all the cases, so their order matters. Refused commands use up no number,
    // and delete does not start the numbering again: five breakpoints are set and deleted, and the
    // next is 6. The until case then moves PC to 002, which list marks with => and, for breakpoint
    // 6, with *.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(s.execute(c.command), c.said);
    }
}

// help and help COMMAND read in an 80-column terminal without a line
// broken in the middle of a word.
TEST(Help, EveryLineFitsAnEightyColumnTerminal) {
    Session s(bytes({170}));
    std::vector<std::string> commands = {"help"};
    // Names come from the debugger's own list, so a command added there is checked here too.
    for (const std::string& name : zorvi::debugger::commandNames()) commands.push_back("help " + name);
    for (const std::string& command : commands) {
        const std::string text = s.execute(command);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
            // 79 leaves the last column free.
            EXPECT_LE(length, 79u) << command << ": " << text.substr(start, length);
            // Needed for a text without a final line break: npos + 1 wraps to 0 and the loop would
            // start over without end.
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
}

}  // namespace

// The run loop in process: pauses, step limit, and what reaches the output
// before a pause or a screen clear.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "run_loop.h"

using zorvi::simulator::RunEnd;

namespace {

std::vector<int> pauses;
void recordPause(int ms) { pauses.push_back(ms); }

std::string* delivered = nullptr;
std::vector<std::size_t> deliveredAtPause;
void recordPauseAndOutput(int ms) {
    pauses.push_back(ms);
    deliveredAtPause.push_back(delivered->size());
}

struct Harness {
    std::unique_ptr<zorvi::simulator::SimulatorRun> run = std::make_unique<zorvi::simulator::SimulatorRun>();
    std::string text;
    Harness(std::initializer_list<int> program) {
        int a = 0;
        for (int b : program) run->cpu.memoria[a++] = static_cast<std::uint8_t>(b);
        run->out.drain = [](void* context, const char* bytes, std::size_t size) {
            static_cast<std::string*>(context)->append(bytes, size);
            return true;
        };
        run->out.context = &text;
        run->sleepcp = recordPause;
        run->clearScreen = [](zorvi::simulator::SimulatorRun& r) {
            zorvi::simulator::flushCompleteLines(r.out);
            static_cast<std::string*>(r.out.context)->append("<clear>");
        };
        pauses.clear();
    }
};

TEST(RunLoop, PausesAfterEveryInstructionWhenAsked) {
    Harness h({208, 3, 180, 195, 2, 170});  // MOV 3,R0; DEC R0; JNZ 2; STOP
    h.run->timeWait = 200;
    EXPECT_EQ(zorvi::simulator::runLoop(*h.run), RunEnd::kStop);
    EXPECT_EQ(pauses, std::vector<int>(7, 200));  // 1 + 3 * 2 instructions, none after STOP
}

TEST(RunLoop, NoPauseForZeroOrNegativeTimes) {
    for (int time : {0, -5}) {
        Harness h({220, 4, 169, 170});  // WAIT 4; NOP; STOP
        h.run->timeWait = time;
        EXPECT_EQ(zorvi::simulator::runLoop(*h.run), RunEnd::kStop);
        EXPECT_EQ(pauses, (std::vector<int>{4, 1})) << time;
    }
}

// --no-wait drops the pauses of "-t", WAIT and NOP, in the traced and in the
// quiet loop; a quiet run without it still pauses for WAIT and NOP.
TEST(RunLoop, NoWaitDropsEveryPause) {
    struct Row {
        bool quiet, noWait;
        int timeWait;
        std::vector<int> pauses;
    } rows[] = {
        {false, true, 50, {}},
        {true, true, 50, {}},
        {true, true, 0, {}},
        {true, false, 0, {9, 1, 9, 1}},
        {true, false, 50, {50, 9, 50, 1, 50, 50, 50, 9, 50, 1, 50, 50, 50}},
    };
    for (const Row& row : rows) {
        // MOV 2,R1; WAIT 9; NOP; DEC R1; JNZ 2; STOP
        Harness h({209, 2, 220, 9, 169, 181, 195, 2, 170});
        h.run->quiet = row.quiet;
        h.run->noWait = row.noWait;
        h.run->timeWait = row.timeWait;
        EXPECT_EQ(zorvi::simulator::runLoop(*h.run), RunEnd::kStop);
        EXPECT_EQ(pauses, row.pauses) << row.quiet << row.noWait << row.timeWait;
    }
}

// In mode 2 the trace texts between port views run together on one line. On
// a terminal that line is shown once 1,024 bytes of it wait, as a
// line-buffered stream shows a full buffer; elsewhere it waits for the next
// display or the end.
TEST(RunLoop, LongTraceLineOfThePortViewShowsOnATerminal) {
    const std::string entry = "OP=193\tPC=000\t JMP 0";
    for (bool interactive : {true, false}) {
        SCOPED_TRACE(interactive);
        Harness h({193, 0});  // JMP 0
        h.run->tipePrint = 2;
        h.run->interactive = interactive;
        zorvi::simulator::putText(h.run->out, "start\n");
        EXPECT_EQ(zorvi::simulator::runLoop(*h.run, 500), RunEnd::kStepLimit);
        const std::size_t waiting = h.run->out.len;
        if (interactive) {
            EXPECT_LT(waiting, 1024u);
            ASSERT_GE(h.text.size(), 6 + 500 * entry.size() - 1024);
            EXPECT_EQ(h.text.substr(0, 6), "start\n");
        } else {
            EXPECT_EQ(h.text, "");
        }
        zorvi::simulator::flushOutput(h.run->out);
        std::string all = "start\n";
        for (int k = 0; k < 500; ++k) all += entry;
        EXPECT_EQ(h.text, all);
    }
}

TEST(RunLoop, StepLimitBoundsAnEndlessProgram) {
    Harness h({193, 0});  // JMP 0
    EXPECT_EQ(zorvi::simulator::runLoop(*h.run, 1000), RunEnd::kStepLimit);
    EXPECT_EQ(h.run->cpu.xPC, 0);
}

TEST(RunLoop, NotImplementedEndsWithStatusOne) {
    Harness h({208, 1, 80});
    EXPECT_EQ(zorvi::simulator::runLoop(*h.run), RunEnd::kUnimplemented);
    zorvi::simulator::flushOutput(h.run->out);
    const std::string tail = "OP=080\tPC=002\t No implementada\nERROR ejecucion";
    ASSERT_GE(h.text.size(), tail.size());
    EXPECT_EQ(h.text.substr(h.text.size() - tail.size()), tail);
}

// On a terminal every display is on the screen during the pause, as with a
// line-buffered stream; the next trace text is not.
TEST(RunLoop, InteractiveOutputShowsEachDisplayBeforeThePause) {
    Harness h({208, 1, 208, 2, 170});
    h.run->interactive = true;
    h.run->timeWait = 1;
    h.run->sleepcp = recordPauseAndOutput;
    delivered = &h.text;
    deliveredAtPause.clear();
    zorvi::simulator::runLoop(*h.run);
    ASSERT_EQ(deliveredAtPause.size(), 2u);
    const std::string firstDisplayEnd = "================================\n";
    EXPECT_EQ(h.text.find(firstDisplayEnd) + firstDisplayEnd.size(), deliveredAtPause[0]);
    EXPECT_EQ(h.text.rfind(firstDisplayEnd) + firstDisplayEnd.size(), deliveredAtPause[1]);
}

TEST(RunLoop, PortViewOnlyAfterAPortWriteAndItClearsTheMark) {
    // OUT R0,(1); MOV 9,R0; OUT R0,(12); STOP
    Harness h({206, 1, 208, 9, 206, 12, 170});
    h.run->tipePrint = 2;
    EXPECT_EQ(zorvi::simulator::runLoop(*h.run), RunEnd::kStop);
    zorvi::simulator::flushOutput(h.run->out);
    EXPECT_EQ(h.text,
              "<clear>OP=206\tPC=000\t OUT R0,(1)\x1b[<1>;<1>H\n"
              "\nR0   R1   R2   R3   PC   SP  \n"
              "000  000  000  000  002  255   S=0  Z=0  C=0  RSI=0\n"
              "\n=== PORT ===\n"
              "PORT00  000  00000000\n"
              "PORT01  000  00000000\n"
              "PORT02  000  00000000\n"
              "================================\n"
              "OP=208\tPC=002\t MOV 9,R0OP=206\tPC=004\t OUT R0,(12)\n----STOP----\n");
    EXPECT_EQ(h.run->cpu.testPort, 0);
}

TEST(RunLoop, FailedOutputEndsAnEndlessRun) {
    Harness h({193, 0});
    h.run->out.drain = [](void*, const char*, std::size_t) { return false; };
    EXPECT_EQ(zorvi::simulator::runLoop(*h.run), RunEnd::kOutputFailed);
}

}  // namespace

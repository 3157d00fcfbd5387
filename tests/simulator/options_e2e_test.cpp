// The real zorvi program with the long options for scripts: the step limit,
// quiet runs, no pauses, presets, inputs, the final state as JSON, and the
// refusal of bad values before anything runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "run_program.h"

using testsupport::bytesOf;
using testsupport::fixturePath;
using testsupport::readFile;
using testsupport::RunResult;
using testsupport::runIn;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

const std::string kZorvi = ZORVI_BIN;
const std::string kStopEnd = "\n----STOP----\n";

// MOV 5,R0; OUT R0,(0); DEC R0; JNZ 2; STOP: writes 5, 4, 3, 2, 1 to port 0
// in cycles 2, 5, 8, 11 and 14, and stops in cycle 17.
const std::string kCountdown = fixturePath("simulator/countdown.bin");
// IN (3),R0 three times, summed into R1; OUT R1 to port 0; STOP.
const std::string kSumOfInputs = bytesOf({205, 3, 1, 205, 3, 65, 205, 3, 65, 4, 206, 0, 170});

struct Images {
    TempDir dir;
    std::string write(const std::string& name, const std::string& image) const {
        testsupport::writeFile(dir.file(name), image);
        return dir.file(name);
    }
};

RunResult zorvi(const std::string& image, const std::vector<std::string>& options) {
    std::vector<std::string> args{image};
    args.insert(args.end(), options.begin(), options.end());
    testsupport::RunOptions run;
    run.unsetEnv = {"TERM"};
    return runProgram(kZorvi, args, run);
}

// The JSON object on the last line of a run's output.
nlohmann::json lastLineJson(const std::string& out) {
    const std::size_t start = out.rfind('\n', out.size() - 2);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1));
}

// The limit counts instruction cycles, the one that meets STOP or a code
// that is no instruction included.
TEST(ZorviOptions, MaxStepsEndsWithStatusTwoAndALine) {
    Images images;
    const std::string loop = images.write("loop.bin", bytesOf({193, 0}));     // JMP 0
    const std::string two = images.write("two.bin", bytesOf({208, 1, 170}));  // MOV 1,R0; STOP
    const std::string gap = images.write("gap.bin", bytesOf({208, 1, 80}));   // MOV 1,R0; code 80
    struct Row {
        std::string image;
        std::vector<std::string> options;
        int status;
        std::string end;
        std::size_t traces;
    } rows[] = {
        {loop, {"--max-steps", "3"}, 2, "\n----STEP LIMIT 3 REACHED----\n", 3},
        {loop, {"--max-steps=3"}, 2, "\n----STEP LIMIT 3 REACHED----\n", 3},
        {loop, {"--max-steps", "0"}, 2, "*\n\n\n----STEP LIMIT 0 REACHED----\n", 0},
        {two, {"--max-steps", "1"}, 2, "\n----STEP LIMIT 1 REACHED----\n", 1},
        {two, {"--max-steps", "2"}, 0, kStopEnd, 1},
        {gap, {"--max-steps", "2"}, 1, "No implementada\nERROR ejecucion", 2},
        {two, {"--max-steps", "5", "--max-steps", "1"}, 2, "\n----STEP LIMIT 1 REACHED----\n", 1},
        // "none" is no limit, also after a limit; a limit after it counts.
        {two, {"--max-steps", "1", "--max-steps", "none"}, 0, kStopEnd, 1},
        {two, {"--max-steps=none", "--max-steps", "1"}, 2, "\n----STEP LIMIT 1 REACHED----\n", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options[0] + " " + (row.options.size() > 1 ? row.options[1] : ""));
        const RunResult r = zorvi(row.image, row.options);
        EXPECT_EQ(r.status, row.status);
        ASSERT_GE(r.out.size(), row.end.size());
        EXPECT_EQ(r.out.substr(r.out.size() - row.end.size()), row.end);
        EXPECT_EQ(testsupport::countOf(r.out, "OP="), row.traces);
    }
    // In a quiet run the limit line is all there is.
    const RunResult quiet = zorvi(loop, {"--quiet", "--no-wait", "--max-steps", "1000000"});
    EXPECT_EQ(quiet.status, 2);
    EXPECT_EQ(quiet.out, "\n----STEP LIMIT 1000000 REACHED----\n");
}

TEST(ZorviOptions, QuietPrintsOnlyTheEnd) {
    struct Row {
        std::string image;
        std::vector<std::string> options;
        std::string out;
        int status;
    } rows[] = {
        {kCountdown, {"--quiet"}, kStopEnd, 0},
        {kCountdown, {"--quiet", "--no-wait", "-p2", "-t", "3"}, kStopEnd, 0},
        {kCountdown, {"-t", "1", "--quiet"}, kStopEnd, 0},  // "-t" pauses, the trace loop without output
        {fixturePath("simulator/gap_one_byte.bin"), {"--quiet"}, "ERROR ejecucion", 1},
        {fixturePath("simulator/gap_two_byte.bin"), {"--quiet", "--no-wait"}, "ERROR ejecucion", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.image + " " + row.options[0]);
        const RunResult r = zorvi(row.image, row.options);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, row.status);
    }
}

// WAIT 255 four hundred times and a pause of 100 s after every instruction
// would take minutes; without pauses the run is the one without them.
TEST(ZorviOptions, NoWaitDropsEveryPause) {
    Images images;
    // MOV 200,R1; WAIT 255; NOP; DEC R1; JNZ 2; STOP
    const std::string waits = images.write("waits.bin", bytesOf({209, 200, 220, 255, 169, 181, 195, 2, 170}));
    const RunResult plain = zorvi(waits, {"--no-wait"});
    const RunResult slow = zorvi(waits, {"-t", "100000", "--no-wait"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(slow.out, "time=100000\n" + plain.out);
    EXPECT_EQ(testsupport::countOf(plain.out, "WAIT 255"), 200u);
    EXPECT_EQ(zorvi(waits, {"--quiet", "--no-wait", "-t", "100000"}).out, kStopEnd);
}

// Presets go in after the start clears R0 to R3, so the first display shows
// them; a later one wins.
TEST(ZorviOptions, PresetsShowInTheFirstDisplay) {
    const RunResult r = zorvi(kCountdown, {"--reg", "R0=7", "--reg", "r3=255", "--reg=SP=9", "--reg", "R0=5",
                                           "--port", "2=6", "--mem", "250=1,2,3"});
    EXPECT_EQ(r.status, 0);
    const std::string first = "\nR0   R1   R2   R3   PC   SP  \n"
                              "005  000  000  255  000  009   S=0  Z=0  C=0  RSI=0\n"
                              "*********************************************************\n";
    EXPECT_NE(r.out.find(first), std::string::npos) << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("PORT02  006  00000110\n"), std::string::npos);

    const nlohmann::json state =
        lastLineJson(zorvi(kCountdown, {"--quiet", "--mem", "250=1,2,3", "--mem", "252=9", "--port", "7=70",
                                        "--reg", "R2=4", "--state", "-"})
                         .out);
    const std::vector<int> top(state["memory"].begin() + 250, state["memory"].begin() + 253);
    EXPECT_EQ(top, (std::vector<int>{1, 2, 9}));
    EXPECT_EQ(state["ports"][7], 70);
    EXPECT_EQ(state["registers"]["R2"], 4);
}

// A flag set before the first instruction shows in the first display and
// steers the first conditional jump; a later --flag of the same flag wins.
TEST(ZorviOptions, FlagsAreSetBeforeTheFirstInstruction) {
    Images images;
    // JC 4; STOP; at 4: MOV 1,R0; STOP
    const std::string jumpIfCarry = images.write("jc.bin", bytesOf({196, 4, 170, 0, 208, 1, 170}));
    struct Row {
        std::vector<std::string> options;
        std::string flags;  // as the first display shows them
        int r0;
    } rows[] = {
        {{}, "S=0  Z=0  C=0", 0},
        {{"--flag", "C=1"}, "S=0  Z=0  C=1", 1},
        {{"--flag", "c=1", "--flag", "C=0"}, "S=0  Z=0  C=0", 0},
        {{"--flag=S=1", "--flag", "z=1"}, "S=1  Z=1  C=0", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.options));
        std::vector<std::string> options = row.options;
        options.insert(options.end(), {"--state", "-"});
        const RunResult r = zorvi(jumpIfCarry, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("000  000  000  000  000  255   " + row.flags + "  RSI=0\n"), std::string::npos)
            << r.err.substr(0, 200);
        EXPECT_EQ(nlohmann::json::parse(r.out)["registers"]["R0"], row.r0);
    }
}

// Each IN from a port with inputs first puts the next value into it; after
// the last one the port keeps it. IN (R1)->R0 is fed the same way.
TEST(ZorviOptions, InputsAreReadByIn) {
    Images images;
    const std::string sum = images.write("sum.bin", kSumOfInputs);
    // MOV 4,R1; IN (R1)->R0; MOV R0,R2; IN (R1)->R0; STOP
    const std::string viaR1 = images.write("r1.bin", bytesOf({209, 4, 174, 2, 174, 170}));
    struct Row {
        std::string image;
        std::vector<std::string> options;
        int r0, r1, r2;
        std::vector<int> ports;
    } rows[] = {
        {sum, {"--input", "3=4,5,6"}, 15, 15, 0, {15, 0, 0, 6, 0, 0, 0, 0, 0, 0}},
        {sum, {"--input", "3=4", "--input", "3=5"}, 14, 14, 0, {14, 0, 0, 5, 0, 0, 0, 0, 0, 0}},
        {sum, {"--input=3=200,100", "--port", "3=1"}, 144, 144, 0, {144, 0, 0, 100, 0, 0, 0, 0, 0, 0}},
        // Inputs of a port that IN never reads never reach it.
        {sum, {"--input", "2=9", "--port", "3=1"}, 3, 3, 0, {3, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {viaR1, {"--input", "4=11,22"}, 22, 4, 11, {0, 0, 0, 0, 22, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options[0] + " " + row.options[1]);
        std::vector<std::string> options = row.options;
        options.insert(options.end(), {"--quiet", "--state", "-"});
        const RunResult r = zorvi(row.image, options);
        EXPECT_EQ(r.status, 0);
        const nlohmann::json state = lastLineJson(r.out);
        EXPECT_EQ(state["registers"]["R0"], row.r0);
        EXPECT_EQ(state["registers"]["R1"], row.r1);
        EXPECT_EQ(state["registers"]["R2"], row.r2);
        EXPECT_EQ(state["ports"].get<std::vector<int>>(), row.ports);
    }
}

// The state of a whole run, read back as JSON: to a file, or to standard
// output after everything else.
TEST(ZorviOptions, StateIsTheFinalMachineAsJson) {
    TempDir dir;
    const RunResult traced = zorvi(kCountdown, {"--state", dir.file("state.json")});
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(traced.out, readFile(fixturePath("simulator/countdown.out")));
    const nlohmann::json state = nlohmann::json::parse(readFile(dir.file("state.json")));
    EXPECT_EQ(state["end"], "stop");
    EXPECT_EQ(state["steps"], 17);
    EXPECT_EQ(state["registers"], nlohmann::json({{"R0", 0}, {"R1", 0}, {"R2", 0}, {"R3", 0}, {"PC", 7}, {"SP", 255}}));
    EXPECT_EQ(state["flags"], nlohmann::json({{"S", 0}, {"Z", 1}, {"C", 0}}));
    EXPECT_EQ(state["ports"][0], 1);
    EXPECT_EQ(state["memory"].size(), 256u);
    EXPECT_EQ(state["memory"][7], 170);
    nlohmann::json writes = nlohmann::json::array();
    for (int k = 0; k < 5; ++k) writes.push_back({{"step", 2 + 3 * k}, {"port", 0}, {"value", 5 - k}});
    EXPECT_EQ(state["writes"], writes);

    // The same state from every kind of run, quiet or not. With "-" it is
    // all of standard output, and what the run prints besides goes to
    // standard error.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--state", "-"}, {"--quiet", "--state", "-"}, {"--quiet", "--no-wait", "--state=-"},
          {"-p2", "--state", "-"}}) {
        const RunResult r = zorvi(kCountdown, options);
        EXPECT_EQ(r.out, state.dump() + "\n") << options[0];
        EXPECT_EQ(r.status, 0) << options[0];
    }
    EXPECT_EQ(zorvi(kCountdown, {"--state", "-"}).err, traced.out);
    const RunResult quiet = zorvi(kCountdown, {"--quiet", "--state", "-"});
    EXPECT_EQ(quiet.err, kStopEnd);

    // The other two ends; "ERROR ejecucion" ends its line on standard error.
    const RunResult gap = zorvi(fixturePath("simulator/gap_two_byte.bin"), {"--quiet", "--state", "-"});
    EXPECT_EQ(gap.status, 1);
    EXPECT_EQ(gap.err, "ERROR ejecucion\n");
    EXPECT_EQ(nlohmann::json::parse(gap.out)["end"], "unimplemented");
    const RunResult limit = zorvi(kCountdown, {"--max-steps", "4", "--quiet", "--state", "-"});
    EXPECT_EQ(limit.status, 2);
    EXPECT_EQ(limit.err, "\n----STEP LIMIT 4 REACHED----\n");
    const nlohmann::json limited = nlohmann::json::parse(limit.out);
    EXPECT_EQ(limited["end"], "limit");
    EXPECT_EQ(limited["steps"], 4);
    EXPECT_EQ(limited["registers"]["PC"], 2);  // the JNZ of cycle 4 went back
    EXPECT_EQ(limited["writes"], nlohmann::json::array({{{"step", 2}, {"port", 0}, {"value", 5}}}));
}

// --coverage counts the instruction cycles begun at each address, in every
// kind of run, the last cycle included; the rest of the state is the one
// without the option, which writes no "executed".
TEST(ZorviOptions, CoverageCountsTheCyclesAtEachAddress) {
    auto counts = [](std::initializer_list<std::pair<int, int>> atAddress) {
        std::vector<unsigned long long> executed(256, 0);
        for (const auto& [address, n] : atAddress) executed[address] = n;
        return executed;
    };
    // MOV 5,R0 at 0; OUT at 2, DEC at 4, JNZ at 5 five times; STOP at 7.
    const auto whole = counts({{0, 1}, {2, 5}, {4, 5}, {5, 5}, {7, 1}});
    struct Row {
        std::string image;
        std::vector<std::string> options;
        std::vector<unsigned long long> executed;
    } rows[] = {
        {kCountdown, {"--quiet", "--no-wait"}, whole},
        {kCountdown, {"--quiet", "-t", "1"}, whole},  // the trace loop without output
        {kCountdown, {}, whole},
        {kCountdown, {"-p2"}, whole},
        {kCountdown, {"--quiet", "--max-steps", "4"}, counts({{0, 1}, {2, 1}, {4, 1}, {5, 1}})},
        {kCountdown, {"--max-steps", "0"}, counts({})},
        // MOV 1,R0; code 221 with its operand: the cycle that meets it
        // counts at its address.
        {fixturePath("simulator/gap_two_byte.bin"), {"--quiet"}, counts({{0, 1}, {2, 1}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.image + " " + ::testing::PrintToString(row.options));
        std::vector<std::string> options = row.options;
        options.insert(options.end(), {"--state", "-"});
        const RunResult plain = zorvi(row.image, options);
        options.push_back("--coverage");
        const RunResult counted = zorvi(row.image, options);
        EXPECT_EQ(counted.status, plain.status);
        EXPECT_EQ(counted.err, plain.err);
        nlohmann::json state = nlohmann::json::parse(counted.out);
        EXPECT_EQ(state["executed"].get<std::vector<unsigned long long>>(), row.executed);
        unsigned long long sum = 0;
        for (unsigned long long n : row.executed) sum += n;
        EXPECT_EQ(state["steps"], sum);
        state.erase("executed");
        EXPECT_EQ(state, nlohmann::json::parse(plain.out));
        EXPECT_FALSE(testsupport::contains(plain.out, "executed"));
    }
}

// More writes than the log keeps in memory at once (4,096): the rest wait
// in a temporary file and come back in order.
TEST(ZorviOptions, StateKeepsEveryWriteOfALongRun) {
    Images images;
    // MOV 40,R3; #A INC R2; MOV R2,R0; OUT R0,(9); JNZ #A; DEC R3; JNZ #A; STOP
    // 40 rounds of 256 writes of 1, 2, ..., 255, 0 to port 9.
    const std::string writer =
        images.write("writer.bin", bytesOf({211, 40, 178, 8, 206, 9, 195, 2, 183, 195, 2, 170}));
    const RunResult r = zorvi(writer, {"--quiet", "--no-wait", "--state", "-"});
    ASSERT_EQ(r.status, 0);
    const nlohmann::json state = lastLineJson(r.out);
    const nlohmann::json& writes = state["writes"];
    ASSERT_EQ(writes.size(), 40u * 256u);
    for (std::size_t k = 0; k < writes.size(); ++k) {
        if (writes[k]["port"] != 9 || writes[k]["value"] != (k + 1) % 256) {
            ADD_FAILURE() << "write " << k << ": " << writes[k].dump();
            break;
        }
    }
    EXPECT_LT(writes[0]["step"], writes[1]["step"]);
    // After the last write: JNZ, DEC R3, JNZ and STOP.
    EXPECT_EQ(writes.back()["step"].get<long long>() + 4, state["steps"].get<long long>());
}

// Without a usable temporary directory nothing is lost either: the writes
// wait in a file in memory instead.
TEST(ZorviOptions, StateKeepsEveryWriteWithoutATemporaryDirectory) {
    Images images;
    // 40 rounds of 256 writes to port 9, as above.
    const std::string writer =
        images.write("writer.bin", bytesOf({211, 40, 178, 8, 206, 9, 195, 2, 183, 195, 2, 170}));
    for (const char* tmpdir : {"TMPDIR=/nonexistent/dir", "TMPDIR=/dev/null"}) {
        SCOPED_TRACE(tmpdir);
        testsupport::RunOptions options;
        options.env = {tmpdir};
        const RunResult r = runProgram(kZorvi, {writer, "--quiet", "--no-wait", "--state", "-"}, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, kStopEnd);
        const nlohmann::json writes = nlohmann::json::parse(r.out)["writes"];
        ASSERT_EQ(writes.size(), 40u * 256u);
        EXPECT_EQ(writes[0]["value"], 1);
        EXPECT_EQ(writes[5000]["value"], 5001 % 256);
    }
}

// The JSON is written as the writes are read back, never held whole: two
// million writes stay within a 40 MB address space (the whole JSON is about
// 70 MB), to the last write.
TEST(ZorviOptions, StateOfMillionsOfWritesInFlatMemory) {
    if (testsupport::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves far more address space";
    Images images;
    const std::string writer = images.write("w.bin", bytesOf({206, 9, 193, 0}));  // #A OUT R0,(9); JMP #A
    const RunResult r = runProgram(
        "/bin/sh",
        {"-c", "ulimit -v 40000 || exit 99; { \"$0\" \"$@\"; echo \"status $?\" >&2; } | tail -c 39", kZorvi,
         writer, "--quiet", "--no-wait", "--max-steps", "4000000", "--state", "-"});
    EXPECT_EQ(r.err, "\n----STEP LIMIT 4000000 REACHED----\nstatus 2\n");
    EXPECT_EQ(r.out, ",{\"port\":9,\"step\":3999999,\"value\":0}]}\n");
}

// --state never writes over the image, by whatever name; a copy of it is
// another file and is written.
TEST(ZorviOptions, StateThatIsTheImageIsRefused) {
    Images images;
    const std::string image = images.write("p.bin", bytesOf({208, 5, 170}));
    const std::string hardLink = images.dir.file("hard.bin");
    ASSERT_EQ(::link(image.c_str(), hardLink.c_str()), 0);
    const RunResult r = zorvi(image, {"--state", hardLink});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "ERROR --state: '" + hardLink + "' is the image; it is not written over\n");
    EXPECT_EQ(readFile(image), bytesOf({208, 5, 170}));

    const std::string copy = images.write("copy.bin", bytesOf({208, 5, 170}));
    const RunResult overCopy = zorvi(image, {"--quiet", "--state", copy});
    EXPECT_EQ(overCopy.status, 0);
    EXPECT_EQ(nlohmann::json::parse(readFile(copy))["registers"]["R0"], 5);
}

// A bad value is refused with one ERROR line and status 255 before anything
// runs: no banner, no "time=" line, no state file.
TEST(ZorviOptions, BadValuesAreRefusedBeforeTheRun) {
    TempDir dir;
    const std::string state = dir.file("state.json");
    struct Row {
        std::vector<std::string> options;
        std::string error;
    } rows[] = {
        {{"--max-steps"}, "ERROR --max-steps needs a value\n"},
        {{"--max-steps", "-1"}, "ERROR --max-steps: '-1' is not a number of instruction cycles (0 or more) or none\n"},
        {{"--max-steps", "12x"}, "ERROR --max-steps: '12x' is not a number of instruction cycles (0 or more) or none\n"},
        {{"--max-steps", "None"}, "ERROR --max-steps: 'None' is not a number of instruction cycles (0 or more) or none\n"},
        {{"--max-steps", "99999999999999999999"},
         "ERROR --max-steps: '99999999999999999999' is not a number of instruction cycles (0 or more) or none\n"},
        {{"--reg", "R4=1"}, "ERROR --reg: 'R4=1' is not R=V with R one of R0, R1, R2, R3, SP and V from 0 to 255\n"},
        {{"--reg", "PC=1"}, "ERROR --reg: 'PC=1' is not R=V with R one of R0, R1, R2, R3, SP and V from 0 to 255\n"},
        {{"--reg", "R0=256"}, "ERROR --reg: 'R0=256' is not R=V with R one of R0, R1, R2, R3, SP and V from 0 to 255\n"},
        {{"--reg", "R0"}, "ERROR --reg: 'R0' is not R=V with R one of R0, R1, R2, R3, SP and V from 0 to 255\n"},
        {{"--reg"}, "ERROR --reg needs a value\n"},
        {{"--flag", "C"}, "ERROR --flag: 'C' is not F=B with F one of S, Z, C and B 0 or 1\n"},
        {{"--flag", "X=1"}, "ERROR --flag: 'X=1' is not F=B with F one of S, Z, C and B 0 or 1\n"},
        {{"--flag", "Z=2"}, "ERROR --flag: 'Z=2' is not F=B with F one of S, Z, C and B 0 or 1\n"},
        {{"--flag", "S=01"}, "ERROR --flag: 'S=01' is not F=B with F one of S, Z, C and B 0 or 1\n"},
        {{"--flag"}, "ERROR --flag needs a value\n"},
        {{"--port", "10=1"}, "ERROR --port: '10=1' is not P=V with a port P from 0 to 9 and V from 0 to 255\n"},
        {{"--port", "1=2,3"}, "ERROR --port: '1=2,3' is not P=V with a port P from 0 to 9 and V from 0 to 255\n"},
        {{"--port", "1=-2"}, "ERROR --port: '1=-2' is not P=V with a port P from 0 to 9 and V from 0 to 255\n"},
        {{"--mem", "256=1"}, "ERROR --mem: '256=1' is not A=V[,V...] with an address A and values from 0 to 255\n"},
        {{"--mem", "1=2,,3"}, "ERROR --mem: '1=2,,3' is not A=V[,V...] with an address A and values from 0 to 255\n"},
        {{"--mem", "254=1,2,3"}, "ERROR --mem: '254=1,2,3' goes past address 255\n"},
        {{"--input", "3="}, "ERROR --input: '3=' is not P=V[,V...] with a port P from 0 to 9 and values from 0 to 255\n"},
        {{"--input", "x=1"}, "ERROR --input: 'x=1' is not P=V[,V...] with a port P from 0 to 9 and values from 0 to 255\n"},
        {{"--input", "3=1,300"},
         "ERROR --input: '3=1,300' is not P=V[,V...] with a port P from 0 to 9 and values from 0 to 255\n"},
        {{"--state"}, "ERROR --state needs a value\n"},
        {{"--state="}, "ERROR --state: '' is not a file name or -\n"},
        {{"--state", dir.file("no/such/dir/state.json")},
         "ERROR --state: cannot open '" + dir.file("no/such/dir/state.json") + "' for writing\n"},
        // A good value does not save a bad one after it.
        {{"--reg", "R0=1", "--port", "1=999"},
         "ERROR --port: '1=999' is not P=V with a port P from 0 to 9 and V from 0 to 255\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        std::vector<std::string> options{"-t", "5", "--state", state};
        options.insert(options.end(), row.options.begin(), row.options.end());
        const RunResult r = zorvi(kCountdown, options);
        EXPECT_EQ(r.out, row.error);
        EXPECT_EQ(r.status, 255);
        EXPECT_FALSE(testsupport::fileExists(state));
    }
    // With the state on standard output the ERROR line goes to standard
    // error, so that standard output holds nothing but a JSON state.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--state", "-", "--port", "10=1"}, {"--port", "10=1", "--state=-"}}) {
        const RunResult r = zorvi(kCountdown, options);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "ERROR --port: '10=1' is not P=V with a port P from 0 to 9 and V from 0 to 255\n");
        EXPECT_EQ(r.status, 255);
    }
    const RunResult unreadable = zorvi(fixturePath("simulator/no-such-image.bin"), {"--state", "-"});
    EXPECT_EQ(unreadable.out, "");
    EXPECT_TRUE(testsupport::endsWith(unreadable.err, "ERROR abriendo fichero  \n")) << unreadable.err;
    EXPECT_EQ(unreadable.status, 255);
}

// Without the new options nothing changes: a word that looks like a long
// option but is none is ignored as every unknown word is, long options count
// only after the image name, and an image may be called like one.
TEST(ZorviOptions, OtherWordsStayIgnored) {
    const std::string plain = readFile(fixturePath("simulator/countdown.out"));
    EXPECT_EQ(zorvi(kCountdown, {"--frobnicate", "--quiet=yes", "-quiet"}).out, plain);
    TempDir dir;
    testsupport::writeFile(dir.file("--quiet"), readFile(kCountdown));
    const RunResult named = runIn(dir, kZorvi, {"--quiet"});
    EXPECT_EQ(named.out, plain);
    EXPECT_EQ(named.status, 0);
}

}  // namespace

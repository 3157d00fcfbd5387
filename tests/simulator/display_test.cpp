// Register and port displays.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "display.h"

using zorvi::simulator::ProcessorState;

// The start state has SP at 255 and the rest at 0. The header brings its own leading newline, and
// the columns line up only if both strings keep their widths.
TEST(Display, HeaderAndRegisterLineAtStart) {
    ProcessorState cpu;
    CapturedOutput cap;
    zorvi::simulator::rnPrint(cap.out);
    zorvi::simulator::rPrint(cpu, cap.out);
    EXPECT_EQ(cap.all(),
              "\nR0   R1   R2   R3   PC   SP  \n"
              "000  000  000  000  000  255   S=0  Z=0  C=0  RSI=0\n");
}

// The flags are shown as single bits, but RSI as one number, so 3 means both of its bits are set.
TEST(Display, RegisterLineShowsFlagsAndWholeRsi) {
    ProcessorState cpu;
    cpu.REG[0] = 1;
    cpu.REG[1] = 22;
    cpu.REG[2] = 255;
    cpu.REG[3] = 100;
    cpu.xPC = 7;
    cpu.xSP = 0;
    cpu.xRS = zorvi::simulator::kFlagS | zorvi::simulator::kFlagC;
    cpu.xRSI = 3;
    CapturedOutput cap;
    zorvi::simulator::rPrint(cpu, cap.out);
    EXPECT_EQ(cap.all(), "001  022  255  100  007  000   S=1  Z=0  C=1  RSI=3\n");
}

// The range includes its first port and excludes its last, and it is cut off after port 9: 8 to 40
// prints two lines. An empty or reversed range prints nothing.
TEST(Display, PortLinesAndLimits) {
    ProcessorState cpu;
    cpu.puertos[0] = 5;
    cpu.puertos[1] = 255;
    cpu.puertos[9] = 128;
    CapturedOutput first;
    zorvi::simulator::portPrint(cpu, first.out, 0, 3);
    EXPECT_EQ(first.all(),
              "PORT00  005  00000101\n"
              "PORT01  255  11111111\n"
              "PORT02  000  00000000\n");
    CapturedOutput beyond;
    zorvi::simulator::portPrint(cpu, beyond.out, 8, 40);
    EXPECT_EQ(beyond.all(), "PORT08  000  00000000\nPORT09  128  10000000\n");
    CapturedOutput none;
    zorvi::simulator::portPrint(cpu, none.out, 3, 3);
    zorvi::simulator::portPrint(cpu, none.out, 5, 2);
    EXPECT_EQ(none.all(), "");
}

// printBIN adds no terminator: the ninth character must still be x, so a caller has to end the
// string itself.
TEST(Display, PrintBinWritesExactlyEightDigits) {
    char digits[10] = "xxxxxxxxx";
    zorvi::simulator::printBIN(0xA5, digits);
    EXPECT_EQ(std::string(digits, 10), std::string("10100101x\0", 10));
}

// The instruction table held against the simulator's own decoding: every
// code 0 to 255 executed once on a fresh machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "cycle.h"
#include "instruction_set.h"
#include "output.h"
#include "processor_state.h"

using namespace zorvi;
using namespace zorvi::simulator;

namespace {

void noSleep(int) {}

TEST(TableAgainstSimulator, ListedCodesExecuteWithTheirSizeAndTheRestAreNotImplemented) {
    auto out = std::make_unique<Output>();  // no drain: the trace is discarded
    int executed = 0;
    for (int code = 0; code < 256; ++code) {
        out->len = 0;
        ProcessorState cpu;
        cpu.memoria[0] = static_cast<std::uint8_t>(code);
        // Operands that make every jump land where the next instruction
        // would stand anyway: a jump or call to 2, a return to 1 (RET pops
        // from 255 when SP is 254), MOV R0,PC with R0 = 1.
        cpu.memoria[1] = 2;
        cpu.xSP = 254;
        cpu.memoria[255] = 1;
        cpu.REG[0] = 1;

        const CodeInfo& info = codeInfo(static_cast<std::uint8_t>(code));
        const bool one = info.isInstruction && info.size == 1;
        const bool two = info.isInstruction && info.size == 2;
        const int result = exeOperacion(cpu, *out, noSleep);
        SCOPED_TRACE(code);
        if (!one && !two) {
            EXPECT_EQ(result, -1);
            continue;
        }
        ++executed;
        EXPECT_EQ(one, code < 192) << "listed in the wrong list for its size";
        if (code == kCodeStop) {
            EXPECT_EQ(result, kStopResult);
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(cpu.xPC, code < 192 ? 1 : 2);
        // The trace prints the table's trace text after the prefix, with the
        // operand in place of '%'.
        std::string expected = info.traceText;
        const std::size_t operand = expected.find('%');
        if (operand != std::string::npos) expected.replace(operand, 1, "2");
        const std::string trace(out->data, out->len);
        EXPECT_EQ(trace.substr(trace.find("\t ") + 2), expected);
    }
    EXPECT_EQ(executed, 168);
}

}  // namespace

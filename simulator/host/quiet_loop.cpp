// The quiet run loop (--quiet): nothing is printed while the machine runs,
// so all that is left per instruction is the instruction itself. The
// registers live in locals that the compiler keeps in the processor's own
// registers (nothing can alias them, unlike the fields of a ProcessorState
// beside the memory every store may hit), and each code has its own piece of
// code ending in its own jump to the next code's piece: a jump per piece is
// far easier for the processor to predict than the one jump of a switch
// that every instruction shares. The table of pieces uses the "labels as
// values" extension of GCC and Clang, the compilers this project builds
// with. The instructions themselves are cycle::executeCode, as for every
// other run.
#include "cycle_step.h"
#include "run_loop.h"

#if !defined(__GNUC__)
#error "the quiet run loop needs the labels-as-values extension of GCC or Clang"
#endif

namespace zorvi::simulator {

namespace {

// The machine for executeCode, held in locals for the length of the loop.
struct QuietView {
    std::uint8_t R[4];
    std::uint8_t* M;
    std::uint8_t pc, sp, rs, rsi, ri, re;
    std::int32_t tmpC;
    ProcessorState* cpu;      // its ports
    PortInputs* inputs;
    PortWriteLog* log;        // nullptr: writes are not kept
    SleepFn sleep;            // nullptr: WAIT and NOP do not pause
    unsigned long long limit; // instruction cycles allowed
    unsigned long long left;  // of them still to run

    ZORVI_INLINE std::uint8_t in(std::uint8_t port) {
        cycle::feedInput(*cpu, inputs, port);
        return exeIN(*cpu, port);
    }
    ZORVI_INLINE void out(std::uint8_t port, std::uint8_t value) {
        exeOUT(*cpu, port, value);
        // The cycle that runs now is number limit - left.
        if (log != nullptr && port < kPortCount) logPortWrite(*log, limit - left, port, value);
    }
    ZORVI_INLINE void pause(int ms) {
        if (sleep != nullptr && ms > 0) sleep(ms);
    }
};

// Count: every instruction cycle adds one to run.executed at its address
// (--coverage). A loop of its own, so that a run without it pays nothing.
template <bool Count>
RunEnd quietLoop(SimulatorRun& run, unsigned long long maxSteps) {
    ProcessorState& cpu = run.cpu;
    std::uint64_t* const executed = run.executed;
    QuietView m{{cpu.REG[0], cpu.REG[1], cpu.REG[2], cpu.REG[3]},
                cpu.memoria,
                cpu.xPC,
                cpu.xSP,
                cpu.xRS,
                cpu.xRSI,
                cpu.xRI,
                cpu.xRE,
                cpu.tmpC,
                &cpu,
                run.inputs,
                run.logWrites ? &run.writes : nullptr,
                run.noWait ? nullptr : run.sleepcp,
                maxSteps,
                maxSteps};
    std::uint8_t* const M = cpu.memoria;
    std::uint8_t op = cpu.op;
    std::uint8_t op2 = cpu.op2;
    std::uint8_t n;
    RunEnd end;

#define ZORVI_PIECE_ADDRESS(c) &&code##c,
    static const void* const kPieces[256] = {ZORVI_EACH_CODE(ZORVI_PIECE_ADDRESS)};
#undef ZORVI_PIECE_ADDRESS

// The cycle up to the dispatch: count it, or end at the limit.
#define ZORVI_NEXT()                              \
    do {                                          \
        if (m.left == 0) goto limit;              \
        --m.left;                                 \
        if constexpr (Count) ++executed[m.pc];    \
        goto* kPieces[M[m.pc]];                   \
    } while (0)

// One code's piece: op := the code; STOP ends the run with PC on it; any
// other code moves PC past its bytes (a two-byte code past its operand,
// which goes to op2) and runs, or ends the run when it is no instruction.
#define ZORVI_PIECE(c)                                                                              \
    code##c : op = c;                                                                               \
    if constexpr (c == kCodeStop) {                                                                 \
        goto stop;                                                                                  \
    } else {                                                                                        \
        n = M[static_cast<std::uint8_t>(m.pc + 1)];                                                 \
        m.pc = static_cast<std::uint8_t>(m.pc + (c >= kFirstTwoByteCode ? 2 : 1));                  \
        if constexpr (c >= kFirstTwoByteCode) op2 = n;                                              \
        if (!cycle::executeCode<c>(m, n)) goto unimplemented;                                       \
        ZORVI_NEXT();                                                                               \
    }

    ZORVI_NEXT();
    ZORVI_EACH_CODE(ZORVI_PIECE)
#undef ZORVI_PIECE
#undef ZORVI_NEXT

stop:
    end = RunEnd::kStop;
    goto done;
unimplemented:
    end = RunEnd::kUnimplemented;
    goto done;
limit:
    end = RunEnd::kStepLimit;
done:
    for (int r = 0; r < 4; ++r) cpu.REG[r] = m.R[r];
    cpu.xPC = m.pc;
    cpu.xSP = m.sp;
    cpu.xRS = m.rs;
    cpu.xRSI = m.rsi;
    cpu.xRI = m.ri;
    cpu.xRE = m.re;
    cpu.tmpC = m.tmpC;
    cpu.op = op;
    cpu.op2 = op2;
    run.steps += maxSteps - m.left;
    putEndText(run.out, end);
    return end;
}

}  // namespace

RunEnd runQuietLoop(SimulatorRun& run, unsigned long long maxSteps) {
    return run.countExecuted ? quietLoop<true>(run, maxSteps) : quietLoop<false>(run, maxSteps);
}

}  // namespace zorvi::simulator

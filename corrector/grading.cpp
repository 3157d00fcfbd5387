// Running a case and checking what it left behind.
#include "grading.h"

#include <utility>

namespace zorvi::corrector {

namespace {

void applyPresets(const Presets& presets, ProcessorState& cpu) {
    for (const MemoryBlock& block : presets.memory)
        for (std::size_t i = 0; i < block.bytes.size(); ++i) cpu.memoria[block.address + i] = block.bytes[i];
    for (int p = 0; p < kPortCount; ++p)
        if (presets.ports[p]) cpu.puertos[p] = *presets.ports[p];
    for (int r = 0; r < 4; ++r)
        if (presets.registers[r]) cpu.REG[r] = *presets.registers[r];
    if (presets.sp) cpu.xSP = *presets.sp;
}

std::string byteText(std::uint8_t v) { return std::to_string(v); }

std::string listText(const std::vector<std::uint8_t>& values, std::size_t count) {
    if (count == 0) return "none";
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + byteText(values[i]);
    if (count > values.size()) text += ", ...] (" + std::to_string(count) + " writes)";
    else text += "]";
    return text;
}

std::string endText(const RunOutcome& run) {
    const std::string steps = std::to_string(run.steps) + (run.steps == 1 ? " step" : " steps");
    switch (run.end) {
        case End::kStop: return "stop (at address " + byteText(run.last.pc) + " after " + steps + ")";
        case End::kUnimplemented:
            return "unimplemented (code " + byteText(run.last.code) + " at address " + byteText(run.last.pc) +
                   " after " + steps + ")";
        case End::kLimit: return "limit (still running after " + steps + ")";
    }
    return "";
}

}  // namespace

RunOutcome runCase(const Case& c, const std::uint8_t* image, std::size_t size) {
    RunOutcome run;
    ProcessorState& cpu = run.cpu;
    // A fresh machine has R0 to R3 cleared, as zorvi's start leaves them, and
    // the loader copies nothing for an empty image (which may come as a null
    // pointer); the presets come after it.
    simulator::powerOn(cpu, image, size);
    applyPresets(c.presets, cpu);

    PortInputs inputs{};
    for (int p = 0; p < kPortCount; ++p) {
        inputs.port[p].values = c.presets.inputs[p].data();
        inputs.port[p].count = c.presets.inputs[p].size();
    }
    // Room for every value the check looks at, reserved before the loop so
    // that the loop itself never allocates.
    std::size_t keep[kPortCount] = {};
    for (int p = 0; p < kPortCount; ++p)
        if (c.expect.writes[p]) {
            keep[p] = c.expect.writes[p]->size() + 1;
            run.writes[p].values.reserve(keep[p]);
        }

    run.end = End::kLimit;
    while (run.steps < c.maxSteps) {
        const simulator::StepResult r = simulator::step(cpu, &inputs);
        ++run.steps;
        run.last = r;
        if (r.end == simulator::StepEnd::kStop) {
            run.end = End::kStop;
            break;
        }
        if (r.end == simulator::StepEnd::kUnimplemented) {
            run.end = End::kUnimplemented;
            break;
        }
        if (r.portWritten >= 0) {
            PortWrites& w = run.writes[r.portWritten];
            ++w.count;
            if (w.values.size() < keep[r.portWritten]) w.values.push_back(cpu.puertos[r.portWritten]);
        }
    }
    return run;
}

CaseResult checkCase(const Case& c, const RunOutcome& run) {
    CaseResult result;
    result.ran = true;
    result.end = run.end;
    result.steps = run.steps;
    const Expectations& e = c.expect;
    const ProcessorState& cpu = run.cpu;
    auto check = [&](bool ok, std::string what, std::string expected, std::string came) {
        if (!ok) result.failures.push_back({std::move(what), std::move(expected), std::move(came)});
    };
    auto checkByte = [&](const std::optional<std::uint8_t>& expected, std::uint8_t came, std::string what) {
        if (expected) check(*expected == came, std::move(what), byteText(*expected), byteText(came));
    };

    check(e.end == run.end, "end", endName(e.end), endText(run));
    for (int r = 0; r < 4; ++r) checkByte(e.registers[r], cpu.REG[r], "register R" + std::to_string(r));
    checkByte(e.pc, cpu.xPC, "register PC");
    checkByte(e.sp, cpu.xSP, "register SP");
    static const char* const kFlagNames[3] = {"S", "Z", "C"};
    static constexpr std::uint8_t kFlagBits[3] = {kFlagS, kFlagZ, kFlagC};
    for (int f = 0; f < 3; ++f)
        checkByte(e.flags[f], (cpu.xRS & kFlagBits[f]) ? 1 : 0, std::string("flag ") + kFlagNames[f]);
    checkByte(e.rsi, cpu.xRSI, "RSI");
    for (int p = 0; p < kPortCount; ++p) checkByte(e.ports[p], cpu.puertos[p], "port " + std::to_string(p));
    for (int p = 0; p < kPortCount; ++p) {
        if (!e.writes[p]) continue;
        const std::vector<std::uint8_t>& expected = *e.writes[p];
        const PortWrites& came = run.writes[p];
        check(came.count == expected.size() && came.values == expected, "writes to port " + std::to_string(p),
              listText(expected, expected.size()), listText(came.values, came.count));
    }
    for (const MemoryBlock& block : e.memory) {
        const std::vector<std::uint8_t> came(cpu.memoria + block.address, cpu.memoria + block.address + block.bytes.size());
        if (came == block.bytes) continue;
        const std::size_t n = block.bytes.size();
        if (n == 1) {
            check(false, "memory " + byteText(block.address), byteText(block.bytes[0]), byteText(came[0]));
        } else {
            check(false, "memory " + byteText(block.address) + " to " + std::to_string(block.address + n - 1),
                  listText(block.bytes, n), listText(came, n));
        }
    }
    if (e.maxSteps)
        check(run.steps <= *e.maxSteps, "steps", "at most " + std::to_string(*e.maxSteps), std::to_string(run.steps));

    result.passed = result.failures.empty();
    result.points = result.passed ? c.points : 0;
    return result;
}

bool SubmissionResult::passedAll() const {
    if (!graded) return false;
    for (const CaseResult& c : cases)
        if (!c.passed) return false;
    return true;
}

SubmissionResult gradeImage(const Exercise& exercise, std::string name, const std::uint8_t* image, std::size_t size) {
    SubmissionResult result;
    result.name = std::move(name);
    result.graded = true;
    result.cases.reserve(exercise.cases.size());
    for (const Case& c : exercise.cases) {
        result.cases.push_back(checkCase(c, runCase(c, image, size)));
        result.score += result.cases.back().points;
    }
    return result;
}

SubmissionResult notGraded(const Exercise& exercise, std::string name, std::vector<std::string> diagnostics) {
    SubmissionResult result;
    result.name = std::move(name);
    result.diagnostics = std::move(diagnostics);
    result.cases.resize(exercise.cases.size());
    return result;
}

}  // namespace zorvi::corrector

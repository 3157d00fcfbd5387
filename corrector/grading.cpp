// Running a case and checking what it left behind.
#include "grading.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "instruction_set.h"

namespace zorvi::corrector {

namespace {

// splitmix64: small, fast and the same on every platform, so a seed gives
// the same start wherever the grader runs.
struct Random {
    std::uint64_t state;
    // The state only moves by a fixed increment and the mixing happens on a copy, so the nth value
    // depends on nothing but the seed and n.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high] (the bias of a modulo over 2^64 is negligible here).
    std::int64_t in(const Range& r) {
        const std::uint64_t span = static_cast<std::uint64_t>(r.high - r.low) + 1;
        return r.low + static_cast<std::int64_t>(next() % span);
    }
};

// A random start: R0 to R3, the flags and every memory byte from
// `imageEnd` on that the presets leave alone come from the seed; `start`
// gets the values so that a report can show and repeat them.
void randomStart(std::uint64_t seed, std::size_t imageEnd, const Presets& presets, ProcessorState& cpu, Presets& start) {
    // The draws come in a fixed order: four for the registers, one for the flags, then one for
    // each eight bytes of memory. Adding, dropping or reordering a draw changes the start that an
    // existing seed gives.
    Random random{seed};
    for (int r = 0; r < 4; ++r) {
        // The value is drawn even when a preset holds the register, so presetting R1 does not
        // shift what R2, R3, the flags or memory get from the same seed.
        const auto v = static_cast<std::uint8_t>(random.next());
        if (!presets.registers[r]) cpu.REG[r] = v, start.registers[r] = v;
    }
    static constexpr std::uint8_t kFlagBits[3] = {kFlagS, kFlagZ, kFlagC};
    const std::uint64_t flags = random.next();
    for (int f = 0; f < 3; ++f) {
        const bool on = (flags >> f) & 1;
        cpu.xRS = static_cast<std::uint8_t>(on ? cpu.xRS | kFlagBits[f] : cpu.xRS & ~kFlagBits[f]);
        start.flags[f] = on ? 1 : 0;
    }
    // Marks the bytes that got a random value; the addresses the presets own are unmarked further
    // down, so what stays marked is exactly what has to be added to the start.
    bool set[kMemorySize] = {};
    // One draw fills eight bytes, lowest byte first. The inner bound cuts the last group short:
    // from imageEnd 250 the first draw fills 250 to 255 and its two top bytes are dropped. An
    // imageEnd of kMemorySize draws nothing.
    for (std::size_t a = imageEnd; a < kMemorySize; a += 8) {
        const std::uint64_t bytes = random.next();
        for (std::size_t k = 0; k < 8 && a + k < kMemorySize; ++k) {
            cpu.memoria[a + k] = static_cast<std::uint8_t>(bytes >> (8 * k));
            set[a + k] = true;
        }
    }
    // Preset addresses are taken out so that the start does not list them twice, once with a
    // random value and once with the preset. The random bytes still in the machine there are
    // overwritten when applyPresets runs later.
    for (const MemoryBlock& block : presets.memory)
        for (std::size_t i = 0; i < block.bytes.size(); ++i) set[block.address + i] = false;
    std::vector<MemoryBlock> randomBlocks = markedBlocks(cpu.memoria, set);
    start.memory.insert(start.memory.end(), randomBlocks.begin(), randomBlocks.end());
    // The random blocks were appended behind the presets, so both kinds are brought into one
    // address order for the report and the --mem arguments.
    std::sort(start.memory.begin(), start.memory.end(),
              [](const MemoryBlock& a, const MemoryBlock& b) { return a.address < b.address; });
}

// Has to run after powerOn and randomStart, because it overwrites what they left. An unset
// optional leaves the machine's value alone, while a preset of 0 is a real value: a flag set to 0
// clears its bit. Memory blocks may also replace bytes of the image.
void applyPresets(const Presets& presets, ProcessorState& cpu) {
    for (const MemoryBlock& block : presets.memory)
        for (std::size_t i = 0; i < block.bytes.size(); ++i) cpu.memoria[block.address + i] = block.bytes[i];
    for (int p = 0; p < kPortCount; ++p)
        if (presets.ports[p]) cpu.puertos[p] = *presets.ports[p];
    for (int r = 0; r < 4; ++r)
        if (presets.registers[r]) cpu.REG[r] = *presets.registers[r];
    if (presets.sp) cpu.xSP = *presets.sp;
    static constexpr std::uint8_t kFlagBits[3] = {kFlagS, kFlagZ, kFlagC};
    for (int f = 0; f < 3; ++f)
        if (presets.flags[f]) cpu.xRS = static_cast<std::uint8_t>(*presets.flags[f] ? cpu.xRS | kFlagBits[f] : cpu.xRS & ~kFlagBits[f]);
}

// to_string takes the byte as an int, so 65 becomes "65"; appending the uint8_t itself to a string
// would add the character A.
std::string byteText(std::uint8_t v) { return std::to_string(v); }

}  // namespace

// `values` may hold fewer entries than `count`, since a run keeps only the first writes. The text
// shows what is there, up to kListShown, and relies on `count` for the total: 32 kept values of 40
// writes end in ", ...] (40 writes)".
std::string valuesText(const std::vector<std::uint8_t>& values, std::size_t count, const char* unit) {
    if (count == 0) return "none";
    std::string text = "[";
    const std::size_t shown = std::min(values.size(), kListShown);
    for (std::size_t i = 0; i < shown; ++i) text += (i ? ", " : "") + byteText(values[i]);
    if (count > shown) text += ", ...] (" + std::to_string(count) + " " + unit + ")";
    else text += "]";
    return text;
}

namespace {

std::string endText(const RunOutcome& run) {
    const std::string steps = std::to_string(run.steps) + (run.steps == 1 ? " step" : " steps");
    switch (run.end) {
        // The address comes from the last step, not from the PC register, so it names the
        // instruction that ended the run.
        case End::kStop: return "stop (at address " + byteText(run.last.pc) + " after " + steps + ")";
        case End::kUnimplemented:
            return "unimplemented (code " + byteText(run.last.code) + " at address " + byteText(run.last.pc) +
                   " after " + steps + ")";
        case End::kLimit: return "limit (still running after " + steps + ")";
    }
    return "";
}

// No space follows the commas, so a whole block stays one shell word that reproduceCommand can
// leave unquoted: bytes 1, 2 and 3 give "1,2,3".
std::string bytesArgument(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) text += (i ? "," : "") + byteText(bytes[i]);
    return text;
}

// zorvi's arguments for a run from `start` limited to `maxSteps`.
std::vector<std::string> reproduceArguments(const Presets& start, std::uint64_t maxSteps) {
    // The case's own step limit is passed on, so a run that was cut off by it is cut off at the
    // same step when repeated.
    std::vector<std::string> args = {"--quiet", "--no-wait", "--max-steps", std::to_string(maxSteps)};
    auto add = [&](const char* option, std::string value) {
        args.emplace_back(option);
        args.push_back(std::move(value));
    };
    // Only values present in `start` become options; a missing one means the run used what a fresh
    // machine has, which the repeated run gets by itself.
    for (int r = 0; r < 4; ++r)
        if (start.registers[r]) add("--reg", "R" + std::to_string(r) + "=" + byteText(*start.registers[r]));
    if (start.sp) add("--reg", "SP=" + byteText(*start.sp));
    static const char* const kFlagNames[3] = {"S", "Z", "C"};
    for (int f = 0; f < 3; ++f)
        if (start.flags[f]) add("--flag", std::string(kFlagNames[f]) + "=" + byteText(*start.flags[f]));
    for (int p = 0; p < kPortCount; ++p)
        if (start.ports[p]) add("--port", std::to_string(p) + "=" + byteText(*start.ports[p]));
    for (const MemoryBlock& block : start.memory) add("--mem", byteText(block.address) + "=" + bytesArgument(block.bytes));
    for (int p = 0; p < kPortCount; ++p)
        if (!start.inputs[p].empty()) add("--input", std::to_string(p) + "=" + bytesArgument(start.inputs[p]));
    args.emplace_back("--state");
    args.emplace_back("-");
    return args;
}

// A text shorter than the prefix fails at its terminating null, which differs from the prefix's
// next character, so the loop does not read past the end. It is constexpr because makePortReads
// needs it at compile time.
constexpr bool startsWith(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix) return false;
    return true;
}

// How each code reads a port, from the instruction table: kNoRead, kReadsOperand
// (IN N) or kReadsR1 (IN (R1),R0).
enum PortRead : std::uint8_t { kNoRead, kReadsOperand, kReadsR1 };
constexpr std::array<PortRead, 256> makePortReads() {
    // Value initialisation makes each entry 0, which is kNoRead, so codes without an IN row need
    // no further work. For the same reason kNoRead must stay the first enumerator.
    std::array<PortRead, 256> reads{};
    for (const InstructionRow& row : kInstructionRows)
        if (startsWith(row.sourceTemplate, "IN "))
            reads[row.code] = row.operand == OperandKind::kPort ? kReadsOperand : kReadsR1;
    return reads;
}
// Built at compile time so that the run loop finds out whether a step read a port with a single
// array lookup.
constexpr std::array<PortRead, 256> kPortReads = makePortReads();

// The port that the step just run read with IN, or -1. IN (R1),R0 leaves
// R1 as it was, so R1 still names its port.
int portRead(const simulator::StepResult& r, const ProcessorState& cpu) {
    // Call it right after the step, before another one can change R1. A number beyond the last
    // port, which R1 can hold, gives -1 and is not counted as a read.
    const PortRead how = kPortReads[r.code];
    const int port = how == kReadsR1 ? cpu.REG[1] : how == kReadsOperand ? r.operand : -1;
    return port < kPortCount ? port : -1;
}

// Branches that may or may not be taken: the jumps but JMP, and not CALL.
bool conditionalBranch(std::uint8_t code) {
    // CALL and JMP also carry a code address but leave the straight path whenever they run, so
    // telling "taken" from "not taken" makes sense only for the remaining jumps.
    const CodeInfo& info = codeInfo(code);
    return info.operandIsCodeAddress && code != kCodeCall && !startsWith(info.sourceTemplate, "JMP ");
}

}  // namespace

std::vector<MemoryBlock> markedBlocks(const std::uint8_t* memory, const bool* set) {
    std::vector<MemoryBlock> blocks;
    // The counter is an int because it must reach kMemorySize to end the loop; a byte would wrap
    // to 0. With 10, 11, 12 and 20 marked, the result is a block of three bytes at 10 and a block
    // of one byte at 20.
    for (int a = 0; a < kMemorySize;) {
        if (!set[a]) {
            ++a;
            continue;
        }
        MemoryBlock block;
        block.address = static_cast<std::uint8_t>(a);
        while (a < kMemorySize && set[a]) block.bytes.push_back(memory[a++]);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::string reproduceCommand(const CaseResult& result, std::string_view image) {
    // An argument made only of letters, digits and the listed signs passes unchanged. Anything
    // else goes between single quotes, and so does an empty argument, which the shell would
    // otherwise drop.
    auto quote = [](std::string_view arg) {
        const bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-_=,./:+@%").find(c) != std::string_view::npos;
        });
        if (plain) return std::string(arg);
        std::string out = "'";
        // A single quote cannot appear inside a single-quoted shell string, so each one closes the
        // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        for (const char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string text = "zorvi " + quote(image);
    for (const std::string& arg : result.reproduce) text += " " + quote(arg);
    return text;
}

std::string lineSpanText(const LineSpan& span) {
    std::string text = span.first == span.last ? "line " + std::to_string(span.first)
                                               : "lines " + std::to_string(span.first) + "-" + std::to_string(span.last);
    text += " never ran";
    if (!span.reason.empty()) text += ": " + span.reason;
    return text;
}

RunOutcome runCase(const Case& c, const std::uint8_t* image, std::size_t size, const RunOptions& options) {
    RunOutcome run;
    ProcessorState& cpu = run.cpu;
    // A fresh machine has R0 to R3 cleared, as zorvi's start leaves them, and
    // the loader copies nothing for an empty image (which may come as a null
    // pointer); the presets come after it.
    simulator::powerOn(cpu, image, size);
    // The record starts as a copy of the presets and randomStart adds its values to it, so it has
    // to be filled before that call.
    run.start = c.presets;
    // The limit is clamped because an image may be longer than memory: a size of 300 becomes
    // kMemorySize, and no memory byte is randomised.
    if (c.randomSeed)
        randomStart(*c.randomSeed, std::min<std::size_t>(options.imageEnd.value_or(size), kMemorySize), c.presets, cpu, run.start);
    applyPresets(c.presets, cpu);

    // The inputs point into the case's own vectors and copy nothing, so the case must stay alive
    // and unchanged until the loop ends.
    PortInputs inputs{};
    for (int p = 0; p < kPortCount; ++p) {
        inputs.port[p].values = c.presets.inputs[p].data();
        inputs.port[p].count = c.presets.inputs[p].size();
    }
    // Room for every value the check looks at, reserved before the loop so
    // that the loop itself never allocates.
    std::size_t keep[kPortCount] = {};
    for (int p = 0; p < kPortCount; ++p) {
        // Keeping at least kListShown values lets a failure show a useful list even when few were
        // expected: 3 expected values keep up to 32 writes, 40 expected values keep up to 41.
        if (c.expect.writes[p]) keep[p] = std::max(c.expect.writes[p]->size() + 1, kListShown);
        keep[p] = std::max(keep[p], options.keepAllWrites);
        // The cap on the reservation keeps a very large keepAllWrites from claiming its memory up
        // front; it does not limit how many values are stored.
        if (keep[p]) run.writes[p].values.reserve(std::min<std::size_t>(keep[p], 4096));
    }
    // Left empty when nothing is counted, so code that indexes it must test countExecuted first,
    // as the loop below and gradeImage do.
    if (options.countExecuted) run.executed.assign(kMemorySize, 0);

    // This holds unless a step says otherwise. With maxSteps 0 the loop body never runs, and the
    // outcome is a limit after 0 steps.
    run.end = End::kLimit;
    while (run.steps < c.maxSteps) {
        const simulator::StepResult r = simulator::step(cpu, &inputs);
        ++run.steps;
        run.last = r;
        // Counted before the end tests, so the STOP that ends a run counts as executed and the
        // coverage does not report its line.
        if (options.countExecuted) ++run.executed[r.pc];
        if (r.end == simulator::StepEnd::kStop) {
            run.end = End::kStop;
            break;
        }
        if (r.end == simulator::StepEnd::kUnimplemented) {
            run.end = End::kUnimplemented;
            break;
        }
        if (kPortReads[r.code] != kNoRead)
            if (const int port = portRead(r, cpu); port >= 0) ++run.reads[port];
        if (r.portWritten >= 0) {
            PortWrites& w = run.writes[r.portWritten];
            // The count goes on after the kept values are full, so 40 writes with room for 32
            // leave a count of 40 and the first 32 values.
            ++w.count;
            if (w.values.size() < keep[r.portWritten]) w.values.push_back(cpu.puertos[r.portWritten]);
        }
    }
    return run;
}

namespace {

// A result that names the case, before any run.
CaseResult caseShell(const Case& c) {
    // `ran`, `passed` and `points` keep their defaults, which is already the right result for a
    // submission that was never run; checkCase fills them in for the others.
    CaseResult r;
    r.name = c.name;
    r.number = c.number;
    r.description = c.description;
    r.feedback = c.feedback;
    r.visibility = c.visibility;
    r.maxPoints = c.points;
    r.seed = c.randomSeed;
    return r;
}

}  // namespace

CaseResult checkCase(const Case& c, const RunOutcome& run) {
    CaseResult result = caseShell(c);
    result.ran = true;
    result.end = run.end;
    result.steps = run.steps;
    result.start = run.start;
    const Expectations& e = c.expect;
    const ProcessorState& cpu = run.cpu;
    // The lambda below captures this by reference, and each failure is filed under its current
    // value. It must be updated before each group of checks, with the names used in the
    // expectation keys, or the partial score credits the wrong key.
    const char* key = "end";
    auto check = [&](bool ok, std::string what, std::string expected, std::string came) {
        if (!ok) result.failures.push_back({std::move(what), std::move(expected), std::move(came), key});
    };
    // An expectation that is not set is no check at all, so a case is judged only on what it
    // states.
    auto checkByte = [&](const std::optional<std::uint8_t>& expected, std::uint8_t came, std::string what) {
        if (expected) check(*expected == came, std::move(what), byteText(*expected), byteText(came));
    };

    check(e.end == run.end, "end", endName(e.end), endText(run));
    key = "registers";
    for (int r = 0; r < 4; ++r) checkByte(e.registers[r], cpu.REG[r], "register R" + std::to_string(r));
    checkByte(e.pc, cpu.xPC, "register PC");
    checkByte(e.sp, cpu.xSP, "register SP");
    key = "flags";
    static const char* const kFlagNames[3] = {"S", "Z", "C"};
    static constexpr std::uint8_t kFlagBits[3] = {kFlagS, kFlagZ, kFlagC};
    // The masked bit is reduced to 1 or 0 first, because the expected value is a plain 1 or 0 and
    // not the bit's place in the register.
    for (int f = 0; f < 3; ++f)
        checkByte(e.flags[f], (cpu.xRS & kFlagBits[f]) ? 1 : 0, std::string("flag ") + kFlagNames[f]);
    key = "rsi";
    checkByte(e.rsi, cpu.xRSI, "RSI");
    key = "ports";
    for (int p = 0; p < kPortCount; ++p) checkByte(e.ports[p], cpu.puertos[p], "port " + std::to_string(p));
    key = "writes";
    for (int p = 0; p < kPortCount; ++p) {
        // Unset and empty differ here: an unset list skips the port, while an empty one demands
        // that the port was never written.
        if (!e.writes[p]) continue;
        const std::vector<std::uint8_t>& expected = *e.writes[p];
        const PortWrites& came = run.writes[p];
        check(came.count == expected.size() && came.values == expected, "writes to port " + std::to_string(p),
              valuesText(expected, expected.size(), "writes"), valuesText(came.values, came.count, "writes"));
    }
    key = "reads";
    for (int p = 0; p < kPortCount; ++p)
        if (e.reads[p])
            check(run.reads[p] == *e.reads[p], "reads of port " + std::to_string(p), std::to_string(*e.reads[p]),
                  std::to_string(run.reads[p]));
    key = "memory";
    for (const MemoryBlock& block : e.memory) {
        // The block must lie wholly inside memory, since the range is copied as it stands, without
        // wrapping or clipping.
        const std::vector<std::uint8_t> came(cpu.memoria + block.address, cpu.memoria + block.address + block.bytes.size());
        if (came == block.bytes) continue;
        const std::size_t n = block.bytes.size();
        if (n == 1) {
            check(false, "memory " + byteText(block.address), byteText(block.bytes[0]), byteText(came[0]));
            continue;
        }
        // A block gives one failure however many of its bytes differ, and both lists show the
        // whole block. Three bytes at 200 are named "memory 200 to 202", as 200 + 3 - 1 is 202.
        check(false, "memory " + byteText(block.address) + " to " + std::to_string(block.address + n - 1),
              valuesText(block.bytes, n, "bytes"), valuesText(came, n, "bytes"));
    }
    key = "steps";
    // This budget is separate from the case's own maxSteps: it does not stop the run, it only
    // judges its length afterwards. Using exactly the budget passes.
    if (e.maxSteps)
        check(run.steps <= *e.maxSteps, "steps", "at most " + std::to_string(*e.maxSteps), std::to_string(run.steps));

    result.passed = result.failures.empty();
    if (result.passed) {
        result.points = c.points;
    } else if (c.partial && !e.keys.empty()) {
        // Each key counts as met or not, however many failures it has. With 4 points and 4 keys,
        // two wrong registers spoil only "registers", so 3 of 4 keys give 3 points. The test for
        // empty keys above also keeps the division from being by zero.
        std::size_t met = 0;
        for (const std::string& k : e.keys)
            if (std::none_of(result.failures.begin(), result.failures.end(), [&](const Failure& f) { return f.key == k; })) ++met;
        result.points = c.points * static_cast<double>(met) / static_cast<double>(e.keys.size());
    }
    if (!result.passed) result.reproduce = reproduceArguments(run.start, c.maxSteps);
    return result;
}

bool SubmissionResult::passedAll() const {
    if (!graded) return false;
    for (const CaseResult& c : cases)
        if (!c.passed) return false;
    // Required coverage can only fail a submission when it was measured; one graded from an image
    // without source lines is judged on its cases alone.
    if (coverage.required && coverage.measured && !coverage.complete()) return false;
    return true;
}

namespace {

// Why the instructions from `first` on never ran: a branch that leads to
// them and was run but never taken, or one right before them that every
// case took.
std::string neverRanReason(const std::vector<InstructionLine>& lines, const std::vector<std::uint8_t>& image,
                           const std::vector<std::uint64_t>& executed, std::size_t first) {
    const int target = lines[first].address;
    // A branch aimed at these instructions is looked for before the neighbour above is considered,
    // as it gives the more direct reason. The first match in `lines` wins.
    for (const InstructionLine& l : lines) {
        const std::uint8_t code = image[l.address];
        // The second byte of a two-byte instruction is its target, and the modulo finds it at
        // address 0 when the instruction sits at 255. A branch that ran while its target has no
        // runs is reported as never taken.
        if (l.size == 2 && conditionalBranch(code) && image[(l.address + 1) % kMemorySize] == target && executed[l.address] > 0)
            return "no case takes the branch at line " + std::to_string(l.line);
    }
    if (first > 0) {
        const InstructionLine& before = lines[first - 1];
        const std::uint8_t code = image[before.address];
        if (executed[before.address] > 0 && before.size == 2 && conditionalBranch(code))
            return "every case takes the branch at line " + std::to_string(before.line);
        // STOP, RET and an unconditional jump do not go on to the next instruction. CALL is left
        // out because its return normally leads there.
        const bool goesElsewhere = code == kCodeStop || code == kCodeRet ||
                                   (codeInfo(code).operandIsCodeAddress && code != kCodeCall && !conditionalBranch(code));
        if (executed[before.address] > 0 && goesElsewhere)
            return "nothing leads here after line " + std::to_string(before.line);
    }
    // Reached, for example, when the branch or the code leading here did not run either; the cause
    // then lies further up and has a span of its own or belongs to the same one.
    return "no case reaches them";
}

void measureCoverage(Coverage& coverage, const std::vector<InstructionLine>& lines, const std::uint8_t* image,
                     std::size_t size) {
    // The copy is padded with zeros to the full memory size, so neverRanReason can look up an
    // address beyond the end of a short image.
    std::vector<std::uint8_t> bytes(kMemorySize, 0);
    std::copy(image, image + std::min<std::size_t>(size, kMemorySize), bytes.begin());
    coverage.instructions = static_cast<int>(lines.size());
    coverage.instructionsRun = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (coverage.executed[lines[i].address % kMemorySize] > 0) {
            ++coverage.instructionsRun;
            continue;
        }
        const int line = lines[i].line;
        if (!coverage.neverRan.empty() && i > 0 && coverage.executed[lines[i - 1].address % kMemorySize] == 0) {
            coverage.neverRan.back().last = std::max(coverage.neverRan.back().last, line);
            continue;
        }
        coverage.neverRan.push_back({line, line, neverRanReason(lines, bytes, coverage.executed, i)});
    }
}

}  // namespace

SubmissionResult gradeImage(const Exercise& exercise, std::string name, const std::uint8_t* image, std::size_t size,
                            const std::vector<InstructionLine>* lines) {
    SubmissionResult result;
    result.name = std::move(name);
    result.graded = true;
    result.maxScore = exercise.maxPoints();
    result.cases.reserve(exercise.cases.size());
    RunOptions options;
    // Coverage is reported by source line, so without `lines` nothing is counted, even if the
    // exercise asks for it.
    options.countExecuted = exercise.coverage != CoverageMode::kOff && lines != nullptr;
    if (lines) {
        std::size_t end = 0;
        // The furthest end is taken, not that of the last entry, so the order of the list does not
        // matter: a two-byte instruction at 10 puts the end at 12 or later.
        for (const InstructionLine& l : *lines) end = std::max<std::size_t>(end, static_cast<std::size_t>(l.address + l.size));
        options.imageEnd = end;
    }
    if (options.countExecuted) {
        result.coverage.measured = true;
        result.coverage.required = exercise.coverage == CoverageMode::kRequire;
        result.coverage.executed.assign(kMemorySize, 0);
    }
    std::uint64_t steps = 0;
    for (const Case& c : exercise.cases) {
        const RunOutcome run = runCase(c, image, size, options);
        result.cases.push_back(checkCase(c, run));
        result.score += result.cases.back().points;
        steps += run.steps;
        if (options.countExecuted)
            for (int a = 0; a < kMemorySize; ++a) result.coverage.executed[a] += run.executed[a];
    }
    // Must wait until the loop has summed the counts of the cases, because an instruction counts
    // as run when a single case reached it.
    if (options.countExecuted) measureCoverage(result.coverage, *lines, image, size);
    // The value is the sum of steps over the cases, failed ones included, and fewer steps rank
    // first.
    if (exercise.leaderboard == "steps") result.leaderboard = LeaderboardEntry{"steps", static_cast<double>(steps), "asc"};
    return result;
}

SubmissionResult notGraded(const Exercise& exercise, std::string name, std::vector<std::string> diagnostics) {
    SubmissionResult result;
    result.name = std::move(name);
    result.diagnostics = std::move(diagnostics);
    result.maxScore = exercise.maxPoints();
    result.cases.reserve(exercise.cases.size());
    // The cases are still listed, with their presets as the start, so a report has the same rows
    // as for a graded submission. Random starts are not drawn here; only the seed is kept.
    for (const Case& c : exercise.cases) {
        result.cases.push_back(caseShell(c));
        result.cases.back().start = c.presets;
    }
    return result;
}

}  // namespace zorvi::corrector

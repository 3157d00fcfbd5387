/*
 * Turns the command line into a simulator run and an exit status. runSimulator first looks at the
 * raw words, to send warnings and errors to the right stream, then answers help or version, or
 * loads the image and only after that reads the options. parseOptions gathers what it reads in an
 * Options value without touching the run; runWithOptions copies it into the SimulatorRun, runs the
 * machine and writes the final state. Ordinary text goes through run.out, which runSimulator
 * flushes before returning. Helpers report failure by returning false, and the branch that sees it
 * picks the exit status.
 */
#include "command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli_messages.h"
#include "same_file.h"
#include "standard_output.h"
#include "state_json.h"
#include "write_all.h"
#include "zorvi/exit_status.h"

namespace zorvi::simulator {

// The ranges and value forms described here are enforced by readLongOption, whose error texts
// repeat them, so a change to one has to be made in the others too.
const char kHelpText[] =
    "Usage: zorvi IMAGE [-t MS] [-p1 | -p2] [OPTION...]\n"
    "       zorvi --help | -h | --version\n"
    "\n"
    "Runs the ZORVI memory image IMAGE from address 0 and traces every\n"
    "instruction, with the registers and ports 0 to 2 after each one.\n"
    "\n"
    "Display and pace (tested in every word from IMAGE on):\n"
    "  -t MS               pause MS milliseconds after every instruction\n"
    "  -p1                 clear the screen before every display\n"
    "  -p2                 show registers and ports only after a port write\n"
    "\n"
    "For scripts (after IMAGE; V is a value from 0 to 255):\n"
    "  --max-steps N       run at most N instruction cycles (exit status 2); N may\n"
    "                      be 0, or none for no limit (the default)\n"
    "  --quiet             no banner, trace or display; only the end of the run\n"
    "  --no-wait           -t, WAIT and NOP do not pause\n"
    "  --reg R=V           set R0, R1, R2, R3 or SP before the first instruction\n"
    "  --port P=V          set port P (0 to 9) before the first instruction\n"
    "  --flag F=B          set the flag F (S, Z or C) to B (0 or 1)\n"
    "  --mem A=V[,V...]    store the bytes from address A on\n"
    "  --input P=V[,V...]  each IN from port P first puts the next V into it\n"
    "  --state FILE        write the final state as JSON to FILE; with -, standard\n"
    "                      output holds the JSON alone and the rest goes to\n"
    "                      standard error\n"
    "  --coverage          the state also counts the instruction cycles run at\n"
    "                      each address (\"executed\")\n"
    "\n"
    "Exit status:\n"
    "  0    the program reached STOP (also for --help and --version)\n"
    "  1    the program reached a code that is no instruction\n"
    "  2    the --max-steps limit was reached before the program stopped\n"
    "  255  usage error, bad option value, image or file that cannot be\n"
    "       opened, or standard output that cannot be written\n"
    "\n"
    "Manual: man zorvi\n";

namespace {

// Leading blanks, an optional sign, digits; stops at anything else. Values
// beyond the int range saturate instead of overflowing.
int readDecimal(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    // One sign at most is consumed: "-5" gives -5, while "--5" stops at the second sign and gives
    // 0.
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // The clamp is one above INT_MAX so that the most negative int, whose magnitude is INT_MAX
        // + 1, can still be reached. Clamping inside the loop also keeps value small enough that
        // the next multiplication by 10 cannot overflow, however many digits follow.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    // Only a positive value can still be one too large here: "2147483648" becomes 2147483647,
    // while "-2147483648" fits as it is.
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

// Printed by runSimulator when there is no word after the program name; that case ends with the
// failure status.
void printUsage(Output& out) {
    putText(out,
            "ERROR Debes incluir fichero.bin\n"
            "Formato  zorvi fichero.bin \n"
            "\t-t Tiempo entre operaciones\n"
            "\t-p1 Imprimir borrando pantalla\n"
            "\t-p2 Imprimir solo puertos\n");
}

// A whole word of decimal digits, at most `max`.
bool readNumber(const std::string& text, unsigned long long max, unsigned long long& value) {
    // Without this test the loop would accept an empty text as 0, and "--reg R0=" would set the
    // register instead of being refused.
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const unsigned long long digit = static_cast<unsigned long long>(c - '0');
        // Tests before multiplying, so value never passes max or wraps. With max 255 and value 25,
        // digit 5 gives (255 - 5) / 10 = 25 and is accepted, digit 6 gives 24 and is refused. The
        // subtraction is unsigned, so max has to be at least 9.
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// Leaves value untouched on failure; the limit of 255 is what makes the narrowing cast lossless.
bool readByte(const std::string& text, std::uint8_t& value) {
    unsigned long long v;
    if (!readNumber(text, 255, v)) return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

// "V,V,...": at least one value, each 0 to 255.
bool readByteList(const std::string& text, std::vector<std::uint8_t>& values) {
    // An empty piece is refused by readByte, so "1,,2" and "1,2," both fail. Values read before
    // the bad piece stay in the vector, which is why callers pass a local one and drop it on
    // failure.
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        std::uint8_t v;
        if (!readByte(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), v))
            return false;
        values.push_back(v);
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

// The position in kNames is the register number stored in the preset, so the order of the names
// matters: "r2" gives 2 and "sp" gives 4. Returns -1 for a name not in the list.
int registerNumber(const std::string& name) {
    static const char* const kNames[] = {"R0", "R1", "R2", "R3", "SP"};
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (int r = 0; r < 5; ++r)
        if (upper == kNames[r]) return r;
    return -1;
}

// The bit of xRS for "S", "Z" or "C" (either case), or 0.
std::uint8_t flagBit(const std::string& name) {
    if (name == "S" || name == "s") return kFlagS;
    if (name == "Z" || name == "z") return kFlagZ;
    if (name == "C" || name == "c") return kFlagC;
    return 0;
}

// Splits "K=V" at its first '='.
bool splitPair(const std::string& text, std::string& key, std::string& value) {
    // Later '=' signs stay in the value: "R0=1=2" splits into "R0" and "1=2", which the number
    // check then refuses. Key or value may come out empty; rejecting that is left to the callers.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    key = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

// Quotes the value as it was given, so "--flag Q=1" yields a line starting "ERROR --flag: 'Q=1' is
// not".
std::string badValue(const std::string& option, const std::string& value, const char* expected) {
    return "ERROR " + option + ": '" + value + "' is not " + expected + "\n";
}

// One long option with its value; false with the ERROR line in `error`.
bool readLongOption(const std::string& option, const std::string& value, Options& o, std::string& error) {
    std::string key, rest;
    if (option == "--max-steps") {
        unsigned long long n;
        if (value == "none") {
            // -1 stands for no limit, which keeps 0 free to mean a run of no instruction cycles.
            o.maxSteps = -1;
        } else if (!readNumber(value, static_cast<unsigned long long>(LLONG_MAX), n)) {
            error = badValue(option, value, "a number of instruction cycles (0 or more) or none");
            return false;
        } else {
            o.maxSteps = static_cast<long long>(n);
        }
    } else if (option == "--reg") {
        std::uint8_t v;
        int r = -1;
        // The order of the tests matters: splitPair fills key and rest, which the later tests
        // read, and v is set only once readByte has succeeded.
        if (!splitPair(value, key, rest) || (r = registerNumber(key)) < 0 || !readByte(rest, v)) {
            error = badValue(option, value, "R=V with R one of R0, R1, R2, R3, SP and V from 0 to 255");
            return false;
        }
        o.presets.push_back({Preset::Kind::kRegister, r, {v}});
    } else if (option == "--flag") {
        std::uint8_t bit = 0;
        // flagBit returns 0 for an unknown name, so 0 can serve as the error mark. The value is
        // compared as text, so "01" is refused although it is a number.
        if (!splitPair(value, key, rest) || (bit = flagBit(key)) == 0 || (rest != "0" && rest != "1")) {
            error = badValue(option, value, "F=B with F one of S, Z, C and B 0 or 1");
            return false;
        }
        o.presets.push_back({Preset::Kind::kFlag, bit, {static_cast<std::uint8_t>(rest == "1")}});
    } else if (option == "--port" || option == "--input") {
        unsigned long long port;
        std::vector<std::uint8_t> values;
        const bool single = option == "--port";
        // "--port" and "--input" share the syntax and differ in the number of values: "--port
        // 3=1,2" is refused, while "--input 3=1,2" queues two values.
        if (!splitPair(value, key, rest) || !readNumber(key, kPortCount - 1, port) ||
            !readByteList(rest, values) || (single && values.size() != 1)) {
            error = badValue(option, value,
                             single ? "P=V with a port P from 0 to 9 and V from 0 to 255"
                                    : "P=V[,V...] with a port P from 0 to 9 and values from 0 to 255");
            return false;
        }
        if (single) {
            o.presets.push_back({Preset::Kind::kPort, static_cast<int>(port), values});
        } else {
            std::vector<std::uint8_t>& list = o.inputs[port];
            // Repeated options for one port add up in order: "--input 1=5 --input 1=6,7" leaves 5,
            // 6, 7 for port 1.
            list.insert(list.end(), values.begin(), values.end());
        }
    } else if (option == "--mem") {
        unsigned long long address;
        std::vector<std::uint8_t> values;
        if (!splitPair(value, key, rest) || !readNumber(key, kMemorySize - 1, address) ||
            !readByteList(rest, values)) {
            error = badValue(option, value, "A=V[,V...] with an address A and values from 0 to 255");
            return false;
        }
        // The sum is the address just after the last byte, so it may equal kMemorySize. With 256
        // bytes, "254=1,2" ends at 256 and fits, "254=1,2,3" ends at 257 and is refused.
        if (address + values.size() > static_cast<unsigned long long>(kMemorySize)) {
            error = "ERROR " + option + ": '" + value + "' goes past address 255\n";
            return false;
        }
        o.presets.push_back({Preset::Kind::kMemory, static_cast<int>(address), values});
    } else {  // --state
        if (value.empty()) {
            error = badValue(option, value, "a file name or -");
            return false;
        }
        // A later --state replaces the path, so the last one wins; nothing is opened until
        // runWithOptions.
        o.wantState = true;
        o.statePath = value;
    }
    return true;
}

// "time=%03d" for every "-t", in order.
void putTimeLines(Output& out, const Options& o) {
    for (int t : o.timeLines) {
        char line[32];
        // The width is a minimum: 5 prints as "time=005" and 12345 in full. The longest int with
        // its sign still fits in the 32 bytes.
        const int n = std::snprintf(line, sizeof line, "time=%03d\n", t);
        putBytes(out, line, static_cast<std::size_t>(n));
    }
}

// Has to agree with the branches of readLongOption, whose final else takes whatever remains as
// --state. A name added here without its own branch there would set the state path.
bool takesValue(const std::string& option) {
    return option == "--max-steps" || option == "--reg" || option == "--flag" || option == "--port" || option == "--mem" ||
           option == "--input" || option == "--state";
}

}  // namespace

// Starts at word 1, so the image name itself is tested for "-t", "-p1" and "-p2", but not for long
// options. Stops at the first bad long option, with what came before it already stored in the
// Options.
bool parseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-t") == 0) {
            // "-t" as the last word has no value: it counts as 0.
            o.timeWait = (i + 1 < argc) ? readDecimal(argv[i + 1]) : 0;
            // One entry for each "-t" handled, while timeWait keeps the last: "-t 100 -t 20"
            // prints two time lines and pauses 20 milliseconds.
            o.timeLines.push_back(o.timeWait);
            ++i;
            if (i >= argc) break;
        }
        // The word after "-t" is tested as an option too.
        const std::string word = argv[i];
        // With "-t -p1" the pause reads as 0, because readDecimal finds no digits, and the same
        // word then selects display mode 1 here.
        if (word == "-p1") o.tipePrint = 1;
        if (word == "-p2") o.tipePrint = 2;
        // Long options come after the image name; every other word, an
        // unknown long one included, is ignored as it always was.
        if (i < 2 || word.compare(0, 2, "--") != 0) continue;
        const std::size_t eq = word.find('=');
        // Without '=', eq is npos and substr returns the whole word, so both spellings of an
        // option give the same name.
        const std::string option = word.substr(0, eq);
        // A switch written with a value, such as "--quiet=1", matches none of the branches and is
        // ignored like an unknown word.
        if (option == "--quiet" && eq == std::string::npos) {
            o.quiet = true;
        } else if (option == "--no-wait" && eq == std::string::npos) {
            o.noWait = true;
        } else if (option == "--coverage" && eq == std::string::npos) {
            o.coverage = true;
        } else if (takesValue(option)) {
            std::string value;
            if (eq != std::string::npos) {
                value = word.substr(eq + 1);
            } else if (i + 1 < argc) {
                // The next word is taken whatever it looks like and is skipped by the loop:
                // "--state -p1" names a file "-p1" and leaves the display mode alone.
                value = argv[++i];
            } else {
                error = "ERROR " + option + " needs a value\n";
                return false;
            }
            if (!readLongOption(option, value, o, error)) return false;
        }
    }
    return true;
}

// Parsing errors are dropped: the mode, the pause and the time lines reflect the words read up to
// the first bad long option. Values of long options are parsed but not passed to the run.
void readOptions(SimulatorRun& run, int argc, const char* const* argv) {
    Options o;
    std::string error;
    (void)parseOptions(argc, argv, o, error);
    run.tipePrint = o.tipePrint;
    run.timeWait = o.timeWait;
    putTimeLines(run.out, o);
}

bool loadImageFile(SimulatorRun& run, const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Opening a directory for reading can succeed, so it has to be ruled out separately.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Only 255 bytes: address 255 is the first stack slot and is never loaded.
    std::uint8_t bytes[kMemorySize - 1];
    std::size_t size = 0;
    // One read may return fewer bytes than asked for, for instance from a pipe, so the loop goes
    // on until the buffer is full or the file ends. Bytes of a longer file beyond the buffer are
    // not read.
    while (size < sizeof bytes) {
        const ssize_t got = ::read(fd, bytes + size, sizeof bytes - size);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // Reached only after reading has succeeded, so a failed load leaves run.cpu as it was.
    loadImage(run.cpu, bytes, size);
    return true;
}

namespace {

// Everything zorvi reads from its command line, for the warning about a
// word that begins with "-" and is none of them (the first word is the
// image, whatever it looks like).
constexpr OptionSpec kOptions[] = {
    {"-t", true},
    {"-p1", false},
    {"-p2", false},
    {"--quiet", false},
    {"--no-wait", false},
    {"--coverage", false},
    {"--max-steps", true, true},
    {"--reg", true, true},
    {"--flag", true, true},
    {"--port", true, true},
    {"--mem", true, true},
    {"--input", true, true},
    {"--state", true, true},
    {"--help", false},
    {"-h", false},
    {"--version", false},
};

// Stays silent for help and version, where the remaining words have no effect on the run; the argc
// test comes first because argv[1] is not a word without it.
void warnUnknownWords(int argc, const char* const* argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "--version") == 0)
        return;
    warnUnknownOptions(stderr, "zorvi", argc, argv, 2, kOptions, sizeof kOptions / sizeof kOptions[0]);
}

// Whether the last --state after the image names "-": the words as they
// stand, before the options are read.
bool lastStateIsStandardOutput(int argc, const char* const* argv) {
    bool toStandardOutput = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            // Stepping over the value keeps a file named "--state" from being taken for another
            // option. The result is overwritten each time, matching the rule that the last --state
            // wins.
            toStandardOutput = std::strcmp(argv[++i], "-") == 0;
        } else if (std::strncmp(argv[i], "--state=", 8) == 0) {
            toStandardOutput = std::strcmp(argv[i] + 8, "-") == 0;
        }
    }
    return toStandardOutput;
}

// Both kOutputFailed and a value outside the enumeration end in the failure status after the
// switch.
int exitStatus(RunEnd end) {
    switch (end) {
        case RunEnd::kStop: return exit_status::kOk;
        case RunEnd::kUnimplemented: return exit_status::kNotImplemented;
        case RunEnd::kStepLimit: return exit_status::kStepLimit;
        case RunEnd::kOutputFailed: break;
    }
    return exit_status::kFailure;
}

// Streams the final state into the descriptor `fd`; false with the ERROR
// line in the run's output when it could not all be written or kept.
bool putState(SimulatorRun& run, RunEnd end, int fd, const std::string& name) {
    std::unique_ptr<Output> sink(new Output);
    sink->drain = writeToDescriptor;
    // The descriptor number itself travels in the pointer, so there is no object that has to
    // outlive the sink.
    sink->context = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
    const bool complete = writeStateJson(run, end, *sink);
    // The flush has to precede the test of failed, since an error may not show until the last
    // buffered bytes are written.
    flushOutput(*sink);
    if (sink->failed) {
        putText(run.out, ("ERROR --state: cannot write " + name + "\n").c_str());
        return false;
    }
    if (!complete) {
        putText(run.out, "ERROR --state: the port writes could not all be kept (temporary file)\n");
        return false;
    }
    return true;
}

// Options read, image loaded: the run itself.
int runWithOptions(SimulatorRun& run, const Options& o, const char* image) {
    // Stays -1 both without --state and with the state on standard output; the tests below combine
    // it with wantState to tell these apart.
    int stateFd = -1;
    // Must come before the open below, whose O_TRUNC would empty the image file.
    if (o.wantState && o.statePath != "-" && sameFile(o.statePath.c_str(), image)) {
        putText(run.out, ("ERROR --state: '" + o.statePath + "' is the image; it is not written over\n").c_str());
        return exit_status::kFailure;
    }
    if (o.wantState && o.statePath != "-") {
        // Opened before the run, so that a path that cannot be written is reported at once and not
        // after a long simulation. O_CLOEXEC keeps the descriptor out of the clear process started
        // below.
        stateFd = ::open(o.statePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (stateFd < 0) {
            putText(run.out, ("ERROR --state: cannot open '" + o.statePath + "' for writing\n").c_str());
            return exit_status::kFailure;
        }
    }
    PortInputs inputs;
    bool anyInput = false;
    for (int p = 0; p < kPortCount; ++p) {
        // These pointers refer to the vectors in o, which must stay unchanged until the run is
        // over.
        inputs.port[p].values = o.inputs[p].data();
        inputs.port[p].count = o.inputs[p].size();
        anyInput = anyInput || !o.inputs[p].empty();
    }
    run.tipePrint = o.tipePrint;
    run.timeWait = o.timeWait;
    run.quiet = o.quiet;
    run.noWait = o.noWait;
    run.logWrites = o.wantState;
    // --coverage without --state has no effect, as the counts are reported only in the state.
    run.countExecuted = o.wantState && o.coverage;
    // With the state on standard output, everything else the run prints
    // goes to standard error, so that standard output is the JSON alone.
    if (o.wantState && stateFd < 0) useStandardErrorForRun(run);
    if (anyInput) run.inputs = &inputs;
    if (!run.quiet) putTimeLines(run.out, o);
    // Clear takes about as long to start as a million instructions take to
    // run; started now, it runs beside them.
    const bool clearing =
        !run.quiet && (run.tipePrint == 1 || run.tipePrint == 2) && run.clearScreen == replayClearProgram;
    if (clearing) startClearProgram(run);
    startRun(run, o.presets);
    const RunEnd end = runLoop(run, o.maxSteps);
    // Collects the child and closes its pipes even if the run ended before a first clearing. If a
    // clearing has already finished the capture, this does nothing.
    if (clearing) finishCapture(run.clear);
    // inputs is a local of this function, so the run must not keep a pointer to it after the
    // return.
    run.inputs = nullptr;
    if (end == RunEnd::kStepLimit) {
        char line[80];
        const int n = std::snprintf(line, sizeof line, "\n----STEP LIMIT %lld REACHED----\n", o.maxSteps);
        putBytes(run.out, line, static_cast<std::size_t>(n));
    }
    int status = exitStatus(end);
    // After failed output no state is written; a state file opened above then stays empty.
    if (o.wantState && end != RunEnd::kOutputFailed) {
        if (stateFd < 0) {
            // The end text ends its line on standard error; the JSON is all
            // of standard output.
            if (end == RunEnd::kUnimplemented) putChar(run.out, '\n');
            // Sends the trace out ahead of the JSON, which uses an Output of its own, so the two
            // keep their order when both streams lead to the same place.
            flushOutput(run.out);
            if (!putState(run, end, STDOUT_FILENO, "standard output")) status = exit_status::kFailure;
        } else if (!putState(run, end, stateFd, "'" + o.statePath + "'")) {
            status = exit_status::kFailure;
        }
    }
    // Closing can report a write error that came late. The close stands before the status test, so
    // the file is closed after an earlier failure too, but a second error line is not added.
    if (stateFd >= 0 && ::close(stateFd) != 0 && status != exit_status::kFailure) {
        putText(run.out, ("ERROR --state: cannot write '" + o.statePath + "'\n").c_str());
        status = exit_status::kFailure;
    }
    return status;
}

}  // namespace

// The order of the steps decides what the user sees: unknown words are warned about first, then
// the output stream is chosen, and an unreadable image is reported before any bad option, since
// options are parsed only after loading.
int runSimulator(SimulatorRun& run, int argc, const char* const* argv) {
    int status;
    warnUnknownWords(argc, argv);
    // With the state on standard output, an image that cannot be read or
    // an option refused is told on standard error too.
    if (lastStateIsStandardOutput(argc, argv)) useStandardErrorForRun(run);
    // Only the first word is looked at: a later "--help" is an ignored word,
    // and an image really called so is run as "./--help".
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        // ZORVI_VERSION has to be a string literal, because it is joined to its neighbours at
        // compile time.
        putText(run.out, "zorvi " ZORVI_VERSION "\n");
        status = exit_status::kOk;
    } else if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        putText(run.out, kHelpText);
        status = exit_status::kOk;
    } else if (argc < 2) {
        printUsage(run.out);
        status = exit_status::kFailure;
    } else if (!loadImageFile(run, argv[1])) {
        putText(run.out, "ERROR abriendo fichero  \n");
        reportUnreadable(stderr, "zorvi", argv[1]);
        status = exit_status::kFailure;
    } else {
        Options o;
        std::string error;
        if (!parseOptions(argc, argv, o, error)) {
            putText(run.out, error.c_str());
            status = exit_status::kFailure;
        } else {
            status = runWithOptions(run, o, argv[1]);
        }
    }
    // The branches set status instead of returning, so that they share this flush and no buffered
    // text is left behind.
    flushOutput(run.out);
    return status;
}

}  // namespace zorvi::simulator

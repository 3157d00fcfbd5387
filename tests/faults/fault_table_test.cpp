// Limits and faults, end to end on the real programs: each case runs one
// program in a private directory and checks its exact standard output, its
// standard error, its exit status, and that the directory afterwards differs
// from before by exactly the files the case names, with their contents.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launch.h"
#include "run_program.h"

using faults::Launch;
using faults::Outcome;
using faults::Stdout;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const std::string kSim = ZORVI_BIN;
const std::string kAsm = ZORVI_ASM_BIN;
const std::string kDis = ZORVI_DISASM_BIN;

const std::string kStdoutError = "ERROR escribiendo salida estandar\n";
constexpr int kSigPipe = 128 + 13;
constexpr int kSigXfsz = 128 + 25;

// ---- expected console texts -------------------------------------------

const std::string kAsmBanner = "\nEnsamblador zorvi V3_4\n=======================\n";
const std::string kPre = "--- Preprocesador ---\n--- Fin preprocesador ---\n";
const std::string kPass0 = "--- Paser 0 ===Ensamblador===\n";
const std::string kPass2 = "--- Paser 2 ===Ensamblador===\n";
const std::string kTable = "\n==Variables==\n";

std::string saving(const std::string& name) { return "Salvando codigo en fichero " + name + "\n"; }

// A run whose passes both succeed, without options.
std::string asmOk(const std::string& rows = "", const std::string& image = "file.bin") {
    return kAsmBanner + kPre + kPass0 + kPass2 + kTable + rows + saving(image) + "\n";
}
// A run whose first pass fails with `error` on the line shown as `line`.
std::string asmPass0Error(const std::string& error, const std::string& line, const std::string& rows = "") {
    return kAsmBanner + kPre + kPass0 + error + line + kTable + rows + saving("file.bin") + "\n";
}
std::string errorLine(int shownNumber, const std::string& text) {
    char num[16];
    std::snprintf(num, sizeof num, "%03d", shownNumber);
    return std::string(" ****ERROR  ") + num + " " + text + "\n";
}

const std::string kDisBanner = "\nDesamblador zorvi V3_5\n=======================\n";
std::string loading(const std::string& image) { return kDisBanner + "Cargando fichero " + image + " \n"; }
std::string disOk(const std::string& image, const std::string& listing = "file.asm") {
    return loading(image) + "\nEnsamblado en fichero " + listing + "\n\n";
}
std::string disUnknown(const std::string& image, unsigned code, unsigned address) {
    char text[80];
    std::snprintf(text, sizeof text, "ERROR codigo %03u no implementado en direccion %03u\n", code, address);
    return loading(image) + "\n" + text + "\n";
}

const std::string kSimStart =
    "Hello world! ZORVI-v3\n"
    "\nR0   R1   R2   R3   PC   SP  \n"
    "000  000  000  000  000  255   S=0  Z=0  C=0  RSI=0\n"
    "*********************************************************\n\n";
const std::string kSimStopAtOnce = kSimStart + "\n----STOP----\n";

// ---- images, sources and listings -------------------------------------

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}
std::string image256(const std::string& first) { return first + std::string(256 - first.size(), '\0'); }
std::string repeat(const std::string& s, std::size_t n) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += s;
    return r;
}
std::string listing(const std::string& lines, bool complete = true) {
    return lines + (complete ? "        END\n\n" : "");
}
// A relative path of `length` characters through directories of 200, the
// last component a file name; the directories are made by the case setup.
std::string deepPath(std::size_t length, const std::string& leaf) {
    std::string path;
    while (path.size() + 201 + leaf.size() <= length) path += std::string(200, 'd') + "/";
    path += std::string(length - path.size() - leaf.size(), 'e') + "/";
    return path + leaf;
}
// Same length, but no directory along it exists: a plain long word.
std::string longWord(std::size_t length) { return std::string(length, 'w'); }

// ---- the directory ----------------------------------------------------

// Every entry under `dir`, by relative path: a regular file's content, or
// a marker for a directory or a link.
void snapshotInto(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& into) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = dir + "/" + name;
        const std::string rel = prefix + name;
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            into[rel] = "<dir>";
            snapshotInto(full, rel + "/", into);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(full.c_str(), target, sizeof target);
            into[rel] = "<link " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + ">";
        } else if (S_ISREG(st.st_mode)) {
            // Reading an unreadable file needs the permission for a moment.
            const mode_t mode = st.st_mode & 07777;
            ::chmod(full.c_str(), mode | 0400);
            into[rel] = readFile(full);
            ::chmod(full.c_str(), mode);
        } else {
            into[rel] = "<other>";
        }
    }
    ::closedir(d);
}
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    snapshotInto(dir, "", files);
    return files;
}

struct Work {
    TempDir dir;
    std::string path(const std::string& rel) const { return dir.file(rel); }
    void file(const std::string& rel, const std::string& content) const { writeFile(path(rel), content); }
    void mkdirs(const std::string& rel) const {
        std::string sofar;
        std::size_t start = 0;
        while (start < rel.size()) {
            std::size_t slash = rel.find('/', start);
            if (slash == std::string::npos) slash = rel.size();
            sofar += (sofar.empty() ? "" : "/") + rel.substr(start, slash - start);
            ::mkdir(path(sofar).c_str(), 0777);
            start = slash + 1;
        }
    }
    void chmod(const std::string& rel, mode_t mode) const { ::chmod(rel.empty() ? dir.path().c_str() : path(rel).c_str(), mode); }
    void symlink(const std::string& target, const std::string& rel) const { ::symlink(target.c_str(), path(rel).c_str()); }
};

// ---- the table --------------------------------------------------------

enum class Match { Exact, Prefix, Suffix };

struct Case {
    std::string name;
    std::string program;
    std::vector<std::string> args;
    std::function<void(const Work&)> setup = [](const Work&) {};
    Stdout stdoutTo = Stdout::File;
    bool unprivileged = false;
    unsigned long maxFileSize = 0;

    int status = 0;
    std::string out;
    Match match = Match::Exact;
    std::string err;
    // Files the run creates or changes, with their contents afterwards;
    // everything else in the directory must stay as it was.
    std::map<std::string, std::string> writes;
    // Further checks on the standard output.
    std::function<void(const std::string&)> checkOut = [](const std::string&) {};
};

// Shorthands for cases of each program.
Case sim(std::string name, std::vector<std::string> args) {
    Case c;
    c.name = std::move(name);
    c.program = kSim;
    c.args = std::move(args);
    return c;
}
Case assembler(std::string name, std::vector<std::string> args) {
    Case c = sim(std::move(name), std::move(args));
    c.program = kAsm;
    return c;
}
Case dis(std::string name, std::vector<std::string> args) {
    Case c = sim(std::move(name), std::move(args));
    c.program = kDis;
    return c;
}
std::function<void(const Work&)> withFile(const std::string& rel, const std::string& content) {
    return [rel, content](const Work& w) { w.file(rel, content); };
}

// The R0 column of every register line after the start display.
std::vector<int> r0Values(const std::string& out) {
    std::vector<int> values;
    const std::string header = "R0   R1   R2   R3   PC   SP  \n";
    std::size_t at = out.find("*\n\n");
    while ((at = out.find(header, at)) != std::string::npos) {
        at += header.size();
        values.push_back(std::stoi(out.substr(at, 3)));
    }
    return values;
}
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::vector<Case> cases();

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FaultTable : public ::testing::TestWithParam<Case> {};

TEST_P(FaultTable, Case) {
    const Case& c = GetParam();
    if (c.stdoutTo == Stdout::DevFull && !testsupport::fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Work w;
    if (c.unprivileged) w.chmod("", 0777);  // the run's user must reach its files
    c.setup(w);
    const auto before = snapshot(w.dir.path());

    Launch l;
    l.program = c.program;
    l.args = c.args;
    l.cwd = w.dir.path();
    l.stdoutTo = c.stdoutTo;
    l.unprivileged = c.unprivileged;
    l.maxFileSize = c.maxFileSize;
    const Outcome o = faults::launch(l);
    if (o.privilegesDropFailed)
        GTEST_SKIP() << "running as root and cannot switch to the user nobody, so permissions do not hold";

    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    switch (c.match) {
        case Match::Exact:
            EXPECT_EQ(o.out, c.out);
            break;
        case Match::Prefix:
            EXPECT_EQ(o.out.substr(0, c.out.size()), c.out);
            break;
        case Match::Suffix:
            ASSERT_GE(o.out.size(), c.out.size());
            EXPECT_EQ(o.out.substr(o.out.size() - c.out.size()), c.out);
            break;
    }
    c.checkOut(o.out);

    w.chmod("", 0700);
    auto expected = before;
    for (const auto& [rel, content] : c.writes) expected[rel] = content;
    const auto after = snapshot(w.dir.path());
    EXPECT_EQ(after.size(), expected.size()) << "files were created or removed";
    for (const auto& [rel, content] : expected) {
        const auto it = after.find(rel);
        if (it == after.end()) {
            ADD_FAILURE() << rel.substr(0, 60) << " is missing";
        } else if (it->second != content) {
            ADD_FAILURE() << rel.substr(0, 60) << " differs (" << it->second.size() << " bytes, expected "
                          << content.size() << ")";
        }
    }
    for (const auto& [rel, content] : after)
        if (expected.find(rel) == expected.end()) ADD_FAILURE() << rel.substr(0, 60) << " was created";
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace

namespace {

const std::string kSource = "  inc r0\n  end\n";
const std::string kSourceDebug = " INC R0\n END\n";
const std::string kSourceImage = image256(bytes({176}));
const std::string kImage = bytes({208, 5, 193, 0, 170});
const std::string kImageListing =
    "/DIREC_000\n        MOV 005,R0\n        JMP 000\n        STOP\n        END\n\n";
const std::string kStop = bytes({170});

// Runs of MOV R0,R0 (code 0) at every address, each line of the listing.
std::string movLines(std::size_t n) { return repeat("        MOV R0,R0\n", n); }

std::vector<Case> standardOutput() {
    std::vector<Case> v;
    {
        // An endless program: only stopping at the failed write ends it.
        Case c = sim("ZorviStdoutFullEndless", {"empty.bin"});
        c.setup = withFile("empty.bin", "");
        c.stdoutTo = Stdout::DevFull;
        c.status = 255;
        c.err = kStdoutError;
        v.push_back(c);
    }
    {
        Case c = sim("ZorviStdoutFullStop", {"stop.bin"});
        c.setup = withFile("stop.bin", kStop);
        c.stdoutTo = Stdout::DevFull;
        c.status = 255;
        c.err = kStdoutError;
        v.push_back(c);
    }
    {
        Case c = assembler("AsmStdoutFullStillWritesFiles", {"prog.asm", "-pt", "-pp", "-pb"});
        c.setup = withFile("prog.asm", kSource);
        c.stdoutTo = Stdout::DevFull;
        c.status = 255;
        c.err = kStdoutError;
        c.writes = {{"debug.asm", kSourceDebug}, {"file.bin", kSourceImage}};
        v.push_back(c);
    }
    {
        Case c = dis("TralvoStdoutFullStillWritesListing", {"img.bin", "-pt"});
        c.setup = withFile("img.bin", kImage);
        c.stdoutTo = Stdout::DevFull;
        c.status = 255;
        c.err = kStdoutError;
        c.writes = {{"file.asm", kImageListing}};
        v.push_back(c);
    }
    {
        // A reader that went away ends a console tool by SIGPIPE, even one
        // that would run for ever.
        Case c = sim("ZorviClosedPipeEndless", {"empty.bin"});
        c.setup = withFile("empty.bin", "");
        c.stdoutTo = Stdout::ClosedPipe;
        c.status = kSigPipe;
        v.push_back(c);
    }
    {
        // The console text waits in its buffer until the files are done.
        Case c = assembler("AsmClosedPipe", {"prog.asm"});
        c.setup = withFile("prog.asm", kSource);
        c.stdoutTo = Stdout::ClosedPipe;
        c.status = kSigPipe;
        c.writes = {{"debug.asm", kSourceDebug}, {"file.bin", kSourceImage}};
        v.push_back(c);
    }
    {
        Case c = dis("TralvoClosedPipe", {"img.bin"});
        c.setup = withFile("img.bin", kImage);
        c.stdoutTo = Stdout::ClosedPipe;
        c.status = kSigPipe;
        c.writes = {{"file.asm", kImageListing}};
        v.push_back(c);
    }
    return v;
}

std::vector<Case> outputFiles() {
    std::vector<Case> v;
    {
        Case c = assembler("AsmImageDevFull", {"prog.asm", "-o", "/dev/full"});
        c.setup = withFile("prog.asm", kSource);
        c.status = 255;
        c.out = kAsmBanner + kPre + kPass0 + kPass2 + kTable + saving("/dev/full") +
                "ERROR escribiendo fichero /dev/full\n\n";
        c.writes = {{"debug.asm", kSourceDebug}};
        v.push_back(c);
    }
    {
        // The failure shows on closing, after the numbers, on their line.
        Case c = assembler("AsmImageDevFullWithBytes", {"prog.asm", "-pb", "-o", "/dev/full"});
        c.setup = withFile("prog.asm", kSource);
        c.status = 255;
        c.out = kAsmBanner + kPre + kPass0 + kPass2 + kTable + saving("/dev/full") + "176," +
                repeat("0,", 255) + "ERROR escribiendo fichero /dev/full\n\n";
        c.writes = {{"debug.asm", kSourceDebug}};
        v.push_back(c);
    }
    {
        Case c = assembler("AsmDebugAsmIsDevFull", {"prog.asm"});
        c.setup = [](const Work& w) {
            w.file("prog.asm", kSource);
            w.symlink("/dev/full", "debug.asm");
        };
        c.status = 255;
        c.out = kAsmBanner + "--- Preprocesador ---\nERROR escribiendo fichero debug.asm\n ERROR en preprocesador\n";
        v.push_back(c);
    }
    {
        Case c = dis("TralvoListingDevFull", {"img.bin", "-o", "/dev/full"});
        c.setup = withFile("img.bin", kImage);
        c.status = 255;
        c.out = loading("img.bin") + "\nERROR escribiendo fichero /dev/full\n\n";
        v.push_back(c);
    }
    {
        Case c = assembler("AsmImageInReadOnlyDir", {"prog.asm", "-o", "ro/out.bin"});
        c.setup = [](const Work& w) {
            w.file("prog.asm", kSource);
            w.mkdirs("ro");
            w.chmod("ro", 0555);
        };
        c.unprivileged = true;
        c.status = 255;
        c.out = kAsmBanner + kPre + kPass0 + kPass2 + kTable + saving("ro/out.bin") +
                "ERROR abriendo fichero  ro/out.bin\n\n";
        c.writes = {{"debug.asm", kSourceDebug}};
        v.push_back(c);
    }
    {
        Case c = dis("TralvoListingInReadOnlyDir", {"img.bin", "-o", "ro/out.asm"});
        c.setup = [](const Work& w) {
            w.file("img.bin", kImage);
            w.mkdirs("ro");
            w.chmod("ro", 0555);
        };
        c.unprivileged = true;
        c.status = 255;
        c.out = loading("img.bin") + "ERROR abriendo fichero ro/out.asm \n\n";
        v.push_back(c);
    }
    {
        Case c = assembler("AsmImageInMissingDir", {"prog.asm", "-o", "missing/out.bin"});
        c.setup = withFile("prog.asm", kSource);
        c.status = 255;
        c.out = kAsmBanner + kPre + kPass0 + kPass2 + kTable + saving("missing/out.bin") +
                "ERROR abriendo fichero  missing/out.bin\n\n";
        c.writes = {{"debug.asm", kSourceDebug}};
        v.push_back(c);
    }
    {
        Case c = dis("TralvoListingInMissingDir", {"img.bin", "-o", "missing/out.asm"});
        c.setup = withFile("img.bin", kImage);
        c.status = 255;
        c.out = loading("img.bin") + "ERROR abriendo fichero missing/out.asm \n\n";
        v.push_back(c);
    }
    {
        // debug.asm always goes to the working directory.
        Case c = assembler("AsmWorkingDirNotWritable", {"src/prog.asm"});
        c.setup = [](const Work& w) {
            w.mkdirs("src");
            w.file("src/prog.asm", kSource);
            w.chmod("", 0555);
        };
        c.unprivileged = true;
        c.status = 255;
        c.out = kAsmBanner + "--- Preprocesador ---\nERROR creando fichero debug.asm \n ERROR en preprocesador\n";
        v.push_back(c);
    }
    {
        Case c = dis("TralvoWorkingDirNotWritable", {"img.bin"});
        c.setup = [](const Work& w) {
            w.file("img.bin", kImage);
            w.chmod("", 0555);
        };
        c.unprivileged = true;
        c.status = 255;
        c.out = loading("img.bin") + "ERROR abriendo fichero file.asm \n\n";
        v.push_back(c);
    }
    return v;
}

std::vector<Case> inputs() {
    std::vector<Case> v;
    const std::string kSimOpenError = "ERROR abriendo fichero  \n";
    auto asmOpenError = [](const std::string& name) {
        return kAsmBanner + "ERROR abriendo fichero " + name + "\n";
    };
    auto disOpenError = [](const std::string& name) {
        return loading(name) + "ERROR abriendo fichero  " + name + " \n\n";
    };
    auto unreadable = [](const std::string& rel, const std::string& content) {
        return [rel, content](const Work& w) {
            w.file(rel, content);
            w.chmod(rel, 0);
        };
    };
    auto directory = [](const std::string& rel) { return [rel](const Work& w) { w.mkdirs(rel); }; };

    for (const char* kind : {"Missing", "Unreadable", "Directory"}) {
        const std::string k = kind;
        Case s = sim("ZorviImage" + k, {"in.bin"});
        Case a = assembler("AsmSource" + k, {"in.asm"});
        Case d = dis("TralvoImage" + k, {"in.bin"});
        if (k == "Unreadable") {
            s.setup = unreadable("in.bin", kStop);
            a.setup = unreadable("in.asm", kSource);
            d.setup = unreadable("in.bin", kImage);
            s.unprivileged = a.unprivileged = d.unprivileged = true;
        } else if (k == "Directory") {
            s.setup = directory("in.bin");
            a.setup = directory("in.asm");
            d.setup = directory("in.bin");
        }
        s.status = a.status = d.status = 255;
        s.out = kSimOpenError;
        a.out = asmOpenError("in.asm");
        d.out = disOpenError("in.bin");
        v.insert(v.end(), {s, a, d});
    }
    {
        // All memory 0: MOV R0,R0 at every address, for ever. The limit on
        // the output file ends it after a fixed prefix.
        Case c = sim("ZorviImageEmpty", {"in.bin"});
        c.setup = withFile("in.bin", "");
        c.maxFileSize = 1 << 18;
        c.status = kSigXfsz;
        c.out = kSimStart;
        c.match = Match::Prefix;
        c.checkOut = [](const std::string& out) { EXPECT_EQ(out.size(), 1u << 18); };
        v.push_back(c);
    }
    {
        Case c = assembler("AsmSourceEmpty", {"in.asm"});
        c.setup = withFile("in.asm", "");
        c.out = kAsmBanner + kPre + kPass0 + kTable + kPass2 + kTable + kTable + saving("file.bin") + "\n";
        c.writes = {{"debug.asm", ""}, {"file.bin", image256("")}};
        v.push_back(c);
    }
    {
        // Every byte of an empty image reads as 255, no instruction.
        Case c = dis("TralvoImageEmpty", {"in.bin"});
        c.setup = withFile("in.bin", "");
        c.status = 1;
        c.out = disUnknown("in.bin", 255, 0);
        c.writes = {{"file.asm", ""}};
        v.push_back(c);
    }
    {
        // 10 MB of comment lines around one instruction; comment lines go to
        // debug.asm unchanged.
        const std::string comment = "/ " + std::string(96, 'c') + "\n";
        const std::string filler = repeat(comment, (10u << 20) / comment.size());
        const std::string source = filler + "  stop\n" + filler + "  end\n";
        Case c = assembler("AsmSource10MB", {"in.asm"});
        c.setup = withFile("in.asm", source);
        c.out = asmOk();
        c.writes = {{"debug.asm", filler + " STOP\n" + filler + " END\n"}, {"file.bin", image256(kStop)}};
        v.push_back(c);
    }
    {
        // Read in pieces of 99: 101 pieces of spaces and the last one with
        // the line end, each an empty line of its own.
        Case c = assembler("AsmSourceLine10000", {"in.asm"});
        c.setup = withFile("in.asm", std::string(10000, ' ') + "\n  stop\n  end\n");
        c.out = asmOk();
        c.writes = {{"debug.asm", std::string(102, '\n') + " STOP\n END\n"}, {"file.bin", image256(kStop)}};
        v.push_back(c);
    }
    {
        Case c = sim("ZorviImage1MB", {"in.bin"});
        c.setup = withFile("in.bin", std::string(1 << 20, static_cast<char>(170)));
        c.out = kSimStopAtOnce;
        v.push_back(c);
    }
    {
        Case c = dis("TralvoImage1MB", {"in.bin"});
        c.setup = withFile("in.bin", std::string(1 << 20, static_cast<char>(170)));
        c.out = disOk("in.bin");
        c.writes = {{"file.asm", listing("        STOP\n")}};
        v.push_back(c);
    }
    return v;
}

std::vector<Case> options() {
    std::vector<Case> v;
    {
        Case c = sim("ZorviTimeLast", {"stop.bin", "-t"});
        c.setup = withFile("stop.bin", kStop);
        c.out = "time=000\n" + kSimStopAtOnce;
        v.push_back(c);
    }
    {
        Case c = assembler("AsmOutputLast", {"prog.asm", "-o"});
        c.setup = withFile("prog.asm", kSource);
        c.out = asmOk();
        c.writes = {{"debug.asm", kSourceDebug}, {"file.bin", kSourceImage}};
        v.push_back(c);
    }
    {
        Case c = assembler("AsmOutputLastAfterOther", {"prog.asm", "-o", "a.bin", "-o"});
        c.setup = withFile("prog.asm", kSource);
        c.out = asmOk("", "a.bin");
        c.writes = {{"debug.asm", kSourceDebug}, {"a.bin", kSourceImage}};
        v.push_back(c);
    }
    {
        Case c = dis("TralvoOutputLast", {"img.bin", "-o"});
        c.setup = withFile("img.bin", kImage);
        c.out = disOk("img.bin");
        c.writes = {{"file.asm", kImageListing}};
        v.push_back(c);
    }
    {
        // Every "-t" prints its value; the later "-t" and the later mode win
        // (a STOP at once shows no display, so no screen is cleared).
        Case c = sim("ZorviRepeatedOptions", {"stop.bin", "-t", "5", "-p2", "-t", "7", "-p1", "-p1"});
        c.setup = withFile("stop.bin", kStop);
        c.out = "time=005\ntime=007\n" + kSimStopAtOnce;
        v.push_back(c);
    }
    {
        // Only the last name is written; an earlier one is not even created.
        Case c = assembler("AsmRepeatedOptions", {"prog.asm", "-o", "a.bin", "-pb", "-o", "b.bin", "-pb"});
        c.setup = withFile("prog.asm", kSource);
        c.out = kAsmBanner + kPre + kPass0 + kPass2 + kTable + saving("b.bin") + "176," + repeat("0,", 255) + "\n";
        c.writes = {{"debug.asm", kSourceDebug}, {"b.bin", kSourceImage}};
        v.push_back(c);
    }
    {
        Case c = dis("TralvoRepeatedOptions", {"img.bin", "-o", "a.asm", "-o", "b.asm"});
        c.setup = withFile("img.bin", kImage);
        c.out = disOk("img.bin", "b.asm");
        c.writes = {{"b.asm", kImageListing}};
        v.push_back(c);
    }

    const std::string word = longWord(4000);
    {
        Case c = sim("ZorviImageName4000", {word});
        c.status = 255;
        c.out = "ERROR abriendo fichero  \n";
        v.push_back(c);
    }
    {
        Case c = assembler("AsmSourceName4000", {word});
        c.status = 255;
        c.out = kAsmBanner + "ERROR abriendo fichero " + word + "\n";
        v.push_back(c);
    }
    {
        Case c = dis("TralvoImageName4000", {word});
        c.status = 255;
        c.out = loading(word) + "ERROR abriendo fichero  " + word + " \n\n";
        v.push_back(c);
    }
    {
        Case c = assembler("AsmOutputName4000", {"prog.asm", "-o", word});
        c.setup = withFile("prog.asm", kSource);
        c.status = 255;
        c.out = kAsmBanner + kPre + kPass0 + kPass2 + kTable + saving(word) + "ERROR abriendo fichero  " + word +
                "\n\n";
        c.writes = {{"debug.asm", kSourceDebug}};
        v.push_back(c);
    }
    {
        Case c = dis("TralvoOutputName4000", {"img.bin", "-o", word});
        c.setup = withFile("img.bin", kImage);
        c.status = 255;
        c.out = loading("img.bin") + "ERROR abriendo fichero " + word + " \n\n";
        v.push_back(c);
    }
    const std::string deepBin = deepPath(4000, "out.bin");
    const std::string deepAsm = deepPath(4000, "out.asm");
    auto deepDirs = [](const std::string& path, const std::string& rel, const std::string& content) {
        return [path, rel, content](const Work& w) {
            w.mkdirs(path.substr(0, path.rfind('/')));
            w.file(rel, content);
        };
    };
    {
        // A path of 4000 characters that exists is used as given.
        Case c = assembler("AsmOutputPath4000", {"prog.asm", "-o", deepBin});
        c.setup = deepDirs(deepBin, "prog.asm", kSource);
        c.out = asmOk("", deepBin);
        c.writes = {{"debug.asm", kSourceDebug}, {deepBin, kSourceImage}};
        v.push_back(c);
    }
    {
        Case c = dis("TralvoOutputPath4000", {"img.bin", "-o", deepAsm});
        c.setup = deepDirs(deepAsm, "img.bin", kImage);
        c.out = disOk("img.bin", deepAsm);
        c.writes = {{deepAsm, kImageListing}};
        v.push_back(c);
    }
    {
        // A value of 4000 digits saturates; the STOP comes before any pause.
        Case c = sim("ZorviTimeValue4000Digits", {"stop.bin", "-t", std::string(4000, '9')});
        c.setup = withFile("stop.bin", kStop);
        c.out = "time=2147483647\n" + kSimStopAtOnce;
        v.push_back(c);
    }
    {
        Case c = sim("ZorviOptionWord4000", {"stop.bin", "-p1" + word});
        c.setup = withFile("stop.bin", kStop);
        c.out = kSimStopAtOnce;
        v.push_back(c);
    }
    {
        Case c = assembler("AsmOptionWord4000", {"prog.asm", "-pt" + word});
        c.setup = withFile("prog.asm", kSource);
        c.out = asmOk();
        c.writes = {{"debug.asm", kSourceDebug}, {"file.bin", kSourceImage}};
        v.push_back(c);
    }
    {
        Case c = dis("TralvoOptionWord4000", {"img.bin", "-o" + word});
        c.setup = withFile("img.bin", kImage);
        c.out = disOk("img.bin");
        c.writes = {{"file.asm", kImageListing}};
        v.push_back(c);
    }
    return v;
}

std::string letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}

std::vector<Case> limits() {
    std::vector<Case> v;
    // Names counted with their "$": 11 fit the table; 12 and 19 are refused;
    // 20 are not even collected by the preprocessor.
    for (std::size_t length : {11u, 12u, 19u, 20u}) {
        const std::string name = "$" + letters(length - 1);
        const std::string source = name + " 5\n  mov " + name + ",r0\n  end\n";
        Case c = assembler("AsmName" + std::to_string(length), {"in.asm"});
        c.setup = withFile("in.asm", source);
        if (length == 11) {
            c.out = asmOk("00-" + name + "=5\t\t01-" + name + "=5\t\t02-=0\n");
            c.writes = {{"debug.asm", name + " 5\n MOV N,R0$005\n END\n"}, {"file.bin", image256(bytes({208, 5}))}};
        } else {
            c.status = 1;
            c.out = asmPass0Error("ERROR NOMBRE ", errorLine(0, name + " 5"));
            c.writes = {{"debug.asm", name + " 5\n MOV " + name + ",R0\n END\n"}, {"file.bin", image256("")}};
        }
        v.push_back(c);
    }
    {
        // A label name is held to the same limit.
        const std::string label = "#" + letters(11);
        Case c = assembler("AsmLabelName12", {"in.asm"});
        c.setup = withFile("in.asm", "  inc r0\n" + label + "\n  jmp " + label + "\n  end\n");
        c.status = 1;
        c.out = asmPass0Error("ERROR NOMBRE ", errorLine(1, label));
        c.writes = {{"debug.asm", " INC R0\n" + label + "\n JMP N" + label + "\n END\n"},
                    {"file.bin", image256(bytes({176}))}};
        v.push_back(c);
    }
    for (int defs : {50, 51}) {
        std::string source = "  inc r0\n", debug = " INC R0\n", rows;
        for (int i = 0; i < defs; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "$V%02d %d\n", i, i);
            source += line;
            debug += line;
        }
        for (int i = 0; i < 50; ++i) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%02d-$V%02d=%d", i, i, i);
            rows += entry;
            rows += (i % 3 == 2) ? "\n" : "\t\t";
        }
        // The row that begins at 48 has no third entry.
        rows += "\n";
        Case c = assembler("AsmDefinitions" + std::to_string(defs), {"in.asm"});
        if (defs == 50) {
            c.setup = withFile("in.asm", source + "  mov $V49,r0\n  end\n");
            c.out = asmOk(rows);
            c.writes = {{"debug.asm", debug + " MOV N,R0$049\n END\n"}, {"file.bin", image256(bytes({176, 208, 49}))}};
        } else {
            c.setup = withFile("in.asm", source + "  end\n");
            c.status = 1;
            c.out = asmPass0Error("ERROR TABLA ", errorLine(51, "$V50 50"), rows);
            c.writes = {{"debug.asm", debug + " END\n"}, {"file.bin", image256(bytes({176}))}};
        }
        v.push_back(c);
    }
    {
        Case c = assembler("AsmCodeEndsAt255", {"in.asm"});
        c.setup = withFile("in.asm", repeat("  inc r0\n", 256) + "  end\n");
        c.out = asmOk();
        c.writes = {{"debug.asm", repeat(" INC R0\n", 256) + " END\n"},
                    {"file.bin", std::string(256, static_cast<char>(176))}};
        v.push_back(c);
    }
    {
        Case c = assembler("AsmCodeReaches256", {"in.asm"});
        c.setup = withFile("in.asm", repeat("  inc r0\n", 257) + "  end\n");
        c.status = 1;
        c.out = asmPass0Error("ERROR MEMORIA ", errorLine(256, " INC R0"));
        c.writes = {{"debug.asm", repeat(" INC R0\n", 257) + " END\n"},
                    {"file.bin", std::string(256, static_cast<char>(176))}};
        v.push_back(c);
    }
    {
        Case c = assembler("AsmTwoByteEndsAt255", {"in.asm"});
        c.setup = withFile("in.asm", repeat("  inc r0\n", 254) + "  mov 7,r0\n  end\n");
        c.out = asmOk();
        c.writes = {{"debug.asm", repeat(" INC R0\n", 254) + " MOV N,R0$007\n END\n"},
                    {"file.bin", std::string(254, static_cast<char>(176)) + bytes({208, 7})}};
        v.push_back(c);
    }
    {
        Case c = assembler("AsmTwoByteAt255", {"in.asm"});
        c.setup = withFile("in.asm", repeat("  inc r0\n", 255) + "  mov 7,r0\n  end\n");
        c.status = 1;
        c.out = asmPass0Error("ERROR MEMORIA ", errorLine(255, " MOV N,R0$007"));
        c.writes = {{"debug.asm", repeat(" INC R0\n", 255) + " MOV N,R0$007\n END\n"},
                    {"file.bin", std::string(255, static_cast<char>(176)) + bytes({0})}};
        v.push_back(c);
    }
    {
        // Lines are read in pieces of 99 characters: a line of 98 is one
        // line, one of 99 leaves its line end for an empty line of its own,
        // one of 100 or 120 goes on in a second line.
        const std::string first = "  inc r0" + std::string(91, ' ');  // 99 characters
        struct Length {
            int length;
            std::string line;
            std::string debug;
            std::string image;
        };
        const std::vector<Length> lengths = {
            {98, first.substr(0, 98), " INC R0\n", bytes({176})},
            {99, first, " INC R0\n\n", bytes({176})},
            {100, first + "x", " INC R0\nX\n", bytes({176})},
            {120, first + " inc r1" + std::string(14, ' '), " INC R0\n INC R1\n", bytes({176, 177})},
        };
        for (const Length& l : lengths) {
            Case c = assembler("AsmLine" + std::to_string(l.length), {"in.asm"});
            c.setup = withFile("in.asm", l.line + "\n  end\n");
            c.out = asmOk();
            c.writes = {{"debug.asm", l.debug + " END\n"}, {"file.bin", image256(l.image)}};
            v.push_back(c);
        }
    }
    {
        // Numbers are taken modulo 2^32 as signed 32-bit values.
        const std::string d10 = "1234567890";
        const std::string d40 = d10 + d10 + d10 + d10;
        {
            Case c = assembler("AsmNumber10Digits", {"in.asm"});
            c.setup = withFile("in.asm", "  mov " + d10 + ",r0\n  end\n");
            c.out = asmOk();
            c.writes = {{"debug.asm", " MOV N,R0$1234567890\n END\n"}, {"file.bin", image256(bytes({208, 210}))}};
            v.push_back(c);
        }
        {
            // The number runs past position 39, so it stays in the line and
            // the mnemonic part is no template.
            Case c = assembler("AsmNumber40Digits", {"in.asm"});
            c.setup = withFile("in.asm", "  wait " + d40 + "\n  end\n");
            c.status = 1;
            c.out = asmPass0Error("ERROR CODIGO ", errorLine(0, " WAIT " + d40));
            c.writes = {{"debug.asm", " WAIT " + d40 + "\n END\n"}, {"file.bin", image256("")}};
            v.push_back(c);
        }
        {
            Case c = assembler("AsmValue10And40Digits", {"in.asm"});
            c.setup = withFile("in.asm", "$TEN 4294967295\n$BIG " + d40 + "\n  mov $TEN,r0\n  mov $BIG,r1\n  end\n");
            c.out = asmOk("00-$TEN=-1\t\t01-$BIG=-834729262\t\t02-$BIG=-834729262\n");
            c.writes = {{"debug.asm", "$TEN 4294967295\n$BIG " + d40 + "\n MOV N,R0$-01\n MOV N,R1$-834729262\n END\n"},
                        {"file.bin", image256(bytes({208, 255, 209, 210}))}};
            v.push_back(c);
        }
    }
    // Images of 0, 255, 256 and 300 bytes on the simulator: all MOV R0,R0
    // but for a STOP at the end of the loaded bytes, or beyond them.
    {
        Case c = sim("ZorviImage255Bytes", {"in.bin"});
        c.setup = withFile("in.bin", std::string(254, '\0') + bytes({170}));
        c.out = "\n----STOP----\n";
        c.match = Match::Suffix;
        c.checkOut = [](const std::string& out) {
            EXPECT_EQ(out.substr(0, kSimStart.size()), kSimStart);
            EXPECT_EQ(count(out, "================================\n"), 254u);
        };
        v.push_back(c);
    }
    {
        // Address 255 is never loaded, so the STOP there never runs.
        Case c = sim("ZorviImage256Bytes", {"in.bin"});
        c.setup = withFile("in.bin", std::string(255, '\0') + bytes({170}));
        c.maxFileSize = 1 << 18;
        c.status = kSigXfsz;
        c.out = kSimStart;
        c.match = Match::Prefix;
        c.checkOut = [](const std::string& out) { EXPECT_EQ(out.find("STOP"), std::string::npos); };
        v.push_back(c);
    }
    {
        Case c = sim("ZorviImage300Bytes", {"in.bin"});
        c.setup = withFile("in.bin", kStop + std::string(299, '\0'));
        c.out = kSimStopAtOnce;
        v.push_back(c);
    }
    // The same sizes on the disassembler (the empty image is among the
    // input cases).
    {
        Case c = dis("TralvoImage255Bytes", {"in.bin"});
        c.setup = withFile("in.bin", std::string(255, '\0'));
        c.status = 1;
        c.out = disUnknown("in.bin", 255, 255);
        c.writes = {{"file.asm", movLines(255)}};
        v.push_back(c);
    }
    for (int size : {256, 300}) {
        Case c = dis("TralvoImage" + std::to_string(size) + "Bytes", {"in.bin"});
        c.setup = withFile("in.bin", std::string(static_cast<std::size_t>(size), '\0'));
        c.out = disOk("in.bin");
        c.writes = {{"file.asm", listing(movLines(256))}};
        v.push_back(c);
    }
    // Jump targets: every one is kept, one line per jump.
    for (int jumps : {100, 101, 128}) {
        std::string image = repeat(bytes({193, 0}), static_cast<std::size_t>(jumps));
        std::string lines = repeat("/DIREC_000\n", static_cast<std::size_t>(jumps)) +
                            repeat("        JMP 000\n", static_cast<std::size_t>(jumps));
        if (jumps < 128) {
            image += kStop;
            lines += "        STOP\n";
        }
        Case c = dis("TralvoJumpTargets" + std::to_string(jumps), {"in.bin"});
        c.setup = withFile("in.bin", image);
        c.out = disOk("in.bin");
        c.writes = {{"file.asm", listing(lines)}};
        v.push_back(c);
    }
    {
        // Port 9 is the last port; port 10 reads 0 and takes nothing.
        Case c = sim("ZorviPorts9And10", {"in.bin"});
        c.setup = withFile("in.bin", bytes({208, 5, 206, 9, 140, 205, 9, 206, 10, 205, 10, 170}));
        c.out = "\n----STOP----\n";
        c.match = Match::Suffix;
        c.checkOut = [](const std::string& out) {
            // MOV 5,R0; OUT 9; CLEAR R0; IN 9; OUT 10; IN 10
            EXPECT_EQ(r0Values(out), (std::vector<int>{5, 5, 0, 5, 5, 0}));
        };
        v.push_back(c);
    }
    return v;
}

}  // namespace

namespace {

std::vector<Case> cases() {
    std::vector<Case> all;
    for (auto part : {standardOutput, outputFiles, inputs, options, limits}) {
        auto v = part();
        all.insert(all.end(), v.begin(), v.end());
    }
    return all;
}

}  // namespace

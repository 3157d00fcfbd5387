// The driver's file work in process: reading the source, writing debug.asm
// through a new file renamed over it, and a source that fails half way.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver.h"
#include "run_program.h"
#include "zorvi/exit_status.h"

using namespace zorvi::assembler;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::snapshotDir;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A source that delivers `first` on its first read and then fails (or, with
// an empty `first`, fails at once).
struct FailingSource {
    // Has to fit into one read: what exceeds the size asked for is dropped, as the next call
    // fails.
    std::string first;
    int calls = 0;

    static ssize_t read(void* cookie, char* buf, size_t size) {
        FailingSource& self = *static_cast<FailingSource*>(cookie);
        // The count goes up even when the call fails, so an error repeats on each later read.
        if (self.calls++ > 0 || self.first.empty()) {
            errno = EIO;
            return -1;
        }
        const size_t n = self.first.size() < size ? self.first.size() : size;
        std::memcpy(buf, self.first.data(), n);
        return static_cast<ssize_t>(n);
    }
    // The stream holds a pointer to this object, which must therefore outlive it. Without a close
    // hook, fclose leaves the object alone.
    std::FILE* open() {
        cookie_io_functions_t io = {FailingSource::read, nullptr, nullptr, nullptr};
        return fopencookie(this, "r", io);
    }
};

TEST(LeerFuente, WholeFileOrWhereTheReadFailed) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string big(200000, 'q');  // more than one block
    std::fwrite(big.data(), 1, big.size(), f);
    std::rewind(f);
    std::string text;
    EXPECT_EQ(leerFuente(f, text), Lectura::kCompleta);
    EXPECT_EQ(text, big);
    std::fclose(f);

    FailingSource half{"  nop\n  in"};
    f = half.open();
    text.clear();
    // Text that arrived before the error is kept, the unfinished last line included; cutting back
    // to whole pieces is the job of piezasCompletas.
    EXPECT_EQ(leerFuente(f, text), Lectura::kCortada);
    EXPECT_EQ(text, "  nop\n  in");
    std::fclose(f);

    // An endless source stops at the limit.
    f = std::fopen("/dev/zero", "rb");
    ASSERT_NE(f, nullptr);
    text.clear();
    // The result is cut to the limit exactly, so the caller holds 100000 bytes and no more.
    EXPECT_EQ(leerFuente(f, text, 100000), Lectura::kDemasiado);
    EXPECT_EQ(text, std::string(100000, '\0'));
    std::fclose(f);

    FailingSource none{""};
    f = none.open();
    text.clear();
    // An error before the first byte has a result of its own, apart from kCortada.
    EXPECT_EQ(leerFuente(f, text), Lectura::kSinLeer);
    std::fclose(f);
}

TEST(PiezasCompletas, WhatFgetsDeliversBeforeAReadError) {
    const std::string x99(99, 'x');
    // A piece is complete once it has its line end or 99 characters. After 99 x's the "ab" is an
    // unfinished piece and stays out, while a lone line end counts as a full one, which gives 100.
    const struct {
        std::string text;
        std::size_t delivered;
    } cases[] = {
        {"", 0},
        {"ab", 0},
        {"  nop\n", 6},
        {"  nop\n  in", 6},
        {"\n\n", 2},
        {x99, 99},
        {x99 + "ab", 99},
        {x99 + "\n", 100},
    };
    for (const auto& c : cases) EXPECT_EQ(piezasCompletas(c.text), c.delivered) << '"' << c.text << '"';
}

TEST(EnsamblarFichero, SourceThatFailsHalfWayIsRefusedAfterItsLines) {
    FailingSource half{"  nop\n  inc r0\n  de"};
    AssemblerState st;
    st.tipePrepo = 1;
    // Appears in the error message; the source itself is passed as an open stream.
    st.fileIn = "broken.asm";
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ensamblarFichero(st, half.open(), out), zorvi::exit_status::kFailure);
    // open_memstream settles text and size at a flush or close, so the stream is closed before
    // they are read; the buffer is then the caller's to free.
    std::fclose(out);
    EXPECT_EQ(std::string(text, size),
              "--- Preprocesador ---\n001  NOP\n002  INC R0\nERROR abriendo fichero broken.asm\n"
              " ERROR en preprocesador\n");
    std::free(text);
}

TEST(EnsamblarFichero, SourceWhoseFirstReadFailsCannotBeOpened) {
    FailingSource none{""};
    AssemblerState st;
    st.fileIn = "broken.asm";
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ensamblarFichero(st, none.open(), out), zorvi::exit_status::kFailure);
    std::fclose(out);
    EXPECT_EQ(std::string(text, size), "ERROR abriendo fichero broken.asm\n");
    std::free(text);
}

mode_t modeOf(const std::string& path) {
    // lstat looks at a link itself, so the regular-file checks would fail if a link were still in
    // place.
    struct stat info;
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

TEST(EscribirIntermedio, NewFileWithTheModeOfTheUmask) {
    // The expected modes are 0666 less the mask: 0644, 0600 and 0666.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        TempDir dir;
        const std::string path = dir.file("debug.asm");
        // The umask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        const mode_t before = ::umask(mask);
        const Intermedio r = escribirIntermedio(path.c_str(), " INC R0\n END\n");
        ::umask(before);
        ASSERT_EQ(r, Intermedio::kEscrito) << mask;
        EXPECT_EQ(readFile(path), " INC R0\n END\n");
        EXPECT_TRUE(S_ISREG(modeOf(path)));
        EXPECT_EQ(modeOf(path) & 07777, 0666 & ~mask) << mask;
        EXPECT_EQ(snapshotDir(dir.path()).size(), 1u) << "nothing beside debug.asm";
    }
}

TEST(EscribirIntermedio, ReplacesWhatStandsThere) {
    TempDir dir;
    const std::string path = dir.file("debug.asm");
    writeFile(path, std::string(5000, 'o'));
    // A read-only file can still be replaced, since a rename needs write permission on the
    // directory and not on the file.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(escribirIntermedio(path.c_str(), "\n"), Intermedio::kEscrito);
    EXPECT_EQ(readFile(path), "\n");

    // A link is replaced by the file; what it pointed at stays as it was.
    const std::string target = dir.file("elsewhere.txt");
    writeFile(target, "keep");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    EXPECT_EQ(escribirIntermedio(path.c_str(), " END\n"), Intermedio::kEscrito);
    EXPECT_TRUE(S_ISREG(modeOf(path)));
    EXPECT_EQ(readFile(path), " END\n");
    EXPECT_EQ(readFile(target), "keep");
    EXPECT_EQ(snapshotDir(dir.path()).size(), 2u);
}

TEST(EscribirIntermedio, FailuresLeaveNothingBehind) {
    {
        TempDir dir;
        const std::string path = dir.file("debug.asm");
        // A file can't be renamed over a directory; the count of one entry below shows that no new
        // file stays beside it.
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(escribirIntermedio(path.c_str(), " END\n"), Intermedio::kNoCreado);
        EXPECT_TRUE(S_ISDIR(modeOf(path)));
        EXPECT_EQ(snapshotDir(dir.path()).size(), 1u) << "the directory alone";
    }
    {
        TempDir dir;
        const std::string path = dir.file("missing/debug.asm");
        EXPECT_EQ(escribirIntermedio(path.c_str(), " END\n"), Intermedio::kNoCreado);
        EXPECT_FALSE(fileExists(dir.file("missing")));
    }
    {
        // No byte may be written (a full disk, as far as the run can tell):
        // the old debug.asm stays whole. In a child, which alone gets the
        // limit.
        TempDir dir;
        const std::string path = dir.file("debug.asm");
        writeFile(path, "old\n");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG and does not kill the
            // child. _exit then hands the enum value to the parent without running the copied test
            // program's exit handlers or flushing its buffers.
            const struct rlimit none = {0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            ::_exit(static_cast<int>(escribirIntermedio(path.c_str(), " INC R0\n END\n")));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // WEXITSTATUS has meaning only after a normal exit, so this is checked first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Intermedio::kNoEscrito));
        EXPECT_EQ(readFile(path), "old\n");
        EXPECT_EQ(snapshotDir(dir.path()).size(), 1u);
    }
}

}  // namespace

// Limits and faults, end to end on the real programs: each case of
// tests/faults/cases runs one program in a private directory and checks its
// exact standard output, its standard error, its exit status, and that the
// directory afterwards differs from before by exactly the files the case
// names, with their contents. The notation of the cases is in case_file.h.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "case_file.h"
#include "launch.h"
#include "run_program.h"

using faults::FaultCase;
using faults::Launch;
using faults::Outcome;
using faults::SetupStep;
using faults::Stdout;
using faults::StdoutTo;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The last return serves tralvo, as parsing a case file refuses unknown program names. A program
// added to the notation needs its own line here, or its cases would run the wrong binary.
std::string programPath(const std::string& name) {
    if (name == "zorvi") return ZORVI_BIN;
    if (name == "zorviEnsamblador") return ZORVI_ASM_BIN;
    return ZORVI_DISASM_BIN;
}

// ---- the directory ----------------------------------------------------

// Every entry under `dir`, by relative path: a regular file's content, or
// a marker for a directory or a link.
void snapshotInto(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& into) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Following these two entries would make the recursion below endless.
        if (name == "." || name == "..") continue;
        const std::string full = dir + "/" + name;
        const std::string rel = prefix + name;
        struct stat st;
        // lstat describes a link itself and not its target, so a link to /dev/full is recorded as
        // a link and never read.
        if (::lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            into[rel] = "<dir>";
            // The prefix grows with the depth, so file b in directory a is stored as a/b.
            snapshotInto(full, rel + "/", into);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(full.c_str(), target, sizeof target);
            // readlink writes no terminating zero, so the returned length bounds the text; a
            // failure gives an empty target.
            into[rel] = "<link " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + ">";
        } else if (S_ISREG(st.st_mode)) {
            // Reading an unreadable file needs the permission for a moment.
            const mode_t mode = st.st_mode & 07777;
            ::chmod(full.c_str(), mode | 0400);
            // Read between the two mode changes: a file with mode 0200 becomes 0600 and then 0200
            // again. Restoring matters because a snapshot is also taken before the run, which must
            // meet the permissions the set-up gave. Modes are not stored in the map, so a change
            // of permissions alone does not count as a difference.
            into[rel] = readFile(full);
            ::chmod(full.c_str(), mode);
        } else {
            // Anything else is not opened, since reading a FIFO, for one, could block the test.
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

// Creates each level from the top: for a/b/c it makes a, then a/b, then a/b/c. The result of mkdir
// is ignored because upper levels may already exist from an earlier step.
void mkdirs(const std::string& root, const std::string& rel) {
    std::size_t start = 0;
    while (start < rel.size()) {
        std::size_t slash = rel.find('/', start);
        if (slash == std::string::npos) slash = rel.size();
        ::mkdir((root + "/" + rel.substr(0, slash)).c_str(), 0777);
        start = slash + 1;
    }
}

// Returns void because the ASSERT macros need it. They leave only this function, so the caller has
// to check for a fatal failure before going on. Paths in messages are cut to 60 characters, as a
// case may use very long names.
void setUp(const std::string& root, const SetupStep& s) {
    const std::string path = s.path == "." ? root : root + "/" + s.path;
    switch (s.kind) {
        case SetupStep::Kind::File:
            writeFile(path, s.content);
            break;
        case SetupStep::Kind::Dir:
            mkdirs(root, s.path);
            break;
        case SetupStep::Kind::Mode:
            ASSERT_EQ(::chmod(path.c_str(), s.mode), 0) << s.path.substr(0, 60);
            break;
        case SetupStep::Kind::Link:
            ASSERT_EQ(::symlink(s.content.c_str(), path.c_str()), 0) << s.path.substr(0, 60);
            break;
    }
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Continues after the end of each match, so matches do not overlap: "aa" occurs twice in
    // "aaaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// ---- the table --------------------------------------------------------

// A case file that cannot be read shows as one failing case.
struct TableEntry {
    FaultCase fault;
    // Empty for a real case; otherwise the test fails with this text and runs nothing.
    std::string loadError;
};

// Called while GoogleTest registers the tests, outside any test body, so a mistake in a case file
// is turned into an entry that fails later under the name CaseFiles.
std::vector<TableEntry> table() {
    std::vector<TableEntry> entries;
    try {
        // The loop keeps the returned vector alive until it ends, so its elements can be moved
        // from.
        for (FaultCase& c : faults::loadCases(ZORVI_FAULT_CASES_DIR)) entries.push_back({std::move(c), ""});
    } catch (const faults::CaseFileError& e) {
        TableEntry broken;
        broken.fault.name = "CaseFiles";
        broken.loadError = e.what();
        entries.assign(1, broken);
    }
    return entries;
}

// Failures name the case, not its bytes.
void PrintTo(const TableEntry& e, std::ostream* os) { *os << e.fault.name; }

class FaultTable : public ::testing::TestWithParam<TableEntry> {};

TEST_P(FaultTable, Case) {
    // Must come first: an entry with a load error carries an otherwise blank case, with no program
    // to start.
    ASSERT_EQ(GetParam().loadError, "");
    const FaultCase& c = GetParam().fault;
    SCOPED_TRACE(c.where);
    if (c.stdoutTo == StdoutTo::DevFull && !testsupport::fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir work;
    const std::string root = work.path();
    // Comes before the set-up steps, so a "mode" step on "." still decides the final permissions.
    if (c.asNobody) ::chmod(root.c_str(), 0777);  // the run's user must reach its files
    for (const SetupStep& s : c.setup) {
        setUp(root, s);
        if (HasFatalFailure()) return;
    }
    // Taken after the set-up and before the launch, so that only what the run itself does can show
    // up as a difference.
    const auto before = snapshot(root);

    Launch l;
    l.program = programPath(c.program);
    l.args = c.args;
    l.cwd = root;
    l.stdoutTo = c.stdoutTo == StdoutTo::DevFull      ? Stdout::DevFull
                 : c.stdoutTo == StdoutTo::ClosedPipe ? Stdout::ClosedPipe
                                                      : Stdout::File;
    l.unprivileged = c.asNobody;
    l.closeStdin = c.closedStdin;
    l.closeStdout = c.closedStdout;
    l.closeStderr = c.closedStderr;
    l.maxFileSize = c.fileSizeLimit;
    const Outcome o = faults::launch(l);
    if (o.privilegesDropFailed)
        GTEST_SKIP() << "running as root and cannot switch to the user nobody, so permissions do not hold";

    EXPECT_EQ(o.status, c.status);
    // A case that says nothing about standard error expects it to be empty, so an unexpected
    // message fails.
    EXPECT_EQ(o.err, c.err);
    if (c.capturesStdout()) {
        if (c.out) {
            EXPECT_EQ(o.out, *c.out);
        }
        if (c.outBegins) {
            // substr stops at the end of a shorter output, which then shows as a mismatch and not
            // as an exception.
            EXPECT_EQ(o.out.substr(0, c.outBegins->size()), *c.outBegins);
        }
        if (c.outEnds) {
            EXPECT_GE(o.out.size(), c.outEnds->size());
            // EXPECT_GE does not stop the test, so this guard is needed: with a shorter output the
            // unsigned subtraction would wrap and substr would throw.
            if (o.out.size() >= c.outEnds->size()) {
                EXPECT_EQ(o.out.substr(o.out.size() - c.outEnds->size()), *c.outEnds);
            }
        }
        if (!c.out && !c.outBegins && !c.outEnds) {
            EXPECT_EQ(o.out, "");
        }
        if (c.outSize) {
            EXPECT_EQ(o.out.size(), *c.outSize);
        }
        for (const auto& [n, what] : c.outCounts) EXPECT_EQ(count(o.out, what), n) << "times " << what;
        for (const std::string& what : c.outLacks) EXPECT_EQ(o.out.find(what), std::string::npos) << what;
        for (const faults::FieldsAfter& f : c.outFields) {
            // Collects the bytes after each marker and compares the whole list, so number and
            // order count as well. With marker "R0 " and width 3, the output "R0 000 R0 005" gives
            // 000 and 005. A field cut off by the end of the output is kept short and so differs
            // from a full-width value.
            std::vector<std::string> seen;
            for (std::size_t at = o.out.find(f.marker); at != std::string::npos; at = o.out.find(f.marker, at + f.marker.size()))
                seen.push_back(o.out.substr(at + f.marker.size(), f.width));
            EXPECT_EQ(seen, f.values) << "after each " << f.marker;
        }
    }

    ::chmod(root.c_str(), 0700);
    auto expected = before;
    // Overwrites a file the set-up made or adds a new one; all other entries keep their earlier
    // content. The root was made accessible again just above, since a case may have removed its
    // permissions and the next snapshot has to list it.
    for (const auto& [rel, content] : c.after) expected[rel] = content;
    const auto after = snapshot(root);
    EXPECT_EQ(after.size(), expected.size()) << "files were created or removed";
    // Finds missing and changed entries; the loop at the end goes the other way and names the ones
    // that were created.
    for (const auto& [rel, content] : expected) {
        const auto it = after.find(rel);
        if (it == after.end()) {
            ADD_FAILURE() << rel.substr(0, 60) << " is missing";
        } else if (it->second != content) {
            // Contents are printed only when both have at most 512 bytes; larger ones are reported
            // by size, to keep failures readable.
            if (content.size() <= 512 && it->second.size() <= 512) {
                EXPECT_EQ(it->second, content) << rel;
            } else {
                ADD_FAILURE() << rel.substr(0, 60) << " differs (" << it->second.size() << " bytes, expected "
                              << content.size() << ")";
            }
        }
    }
    for (const auto& [rel, content] : after)
        if (expected.find(rel) == expected.end()) ADD_FAILURE() << rel.substr(0, 60) << " was created";
}

// Each case becomes a test of its own, named after the case. GoogleTest needs these names to be
// unique, which loadCases ensures across files, and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<TableEntry>& info) { return info.param.fault.name; });

}  // namespace

// The notation of the fault table's case files: values, directives, and the
// mistakes in a case file that must stop the table rather than pass unseen.
#include "case_file.h"

#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

using faults::CaseFileError;
using faults::FaultCase;
using faults::parseCases;
using faults::parseValue;
using faults::SetupStep;
using faults::StdoutTo;

namespace {

// Expected bytes are held as std::string so that zero bytes count: the rows containing \x00 give
// an explicit length, because building from a plain literal would stop at the first zero. A repeat
// count applies only to the piece right after it. In `2 * (3 * "d" "/") "x"` the 3 covers "d"
// alone, giving ddd/, the 2 doubles the group and x follows once. In the same way `3 * bytes(1 2)
// bytes(9)` is 3 * 2 + 1 = 7 bytes.
TEST(CaseFileValue, PiecesGiveTheirBytes) {
    const struct {
        const char* text;
        std::string bytes;
    } rows[] = {
        {R"("a\tb\n")", "a\tb\n"},
        {R"("\x00\xff\x41\"\\")", std::string("\0\xff" "A\"\\", 5)},
        {"bytes(208 5 0 170)", std::string("\xd0\x05\x00\xaa", 4)},
        {R"("176," 3 * "0," "\n")", "176,0,0,0,\n"},
        {R"(2 * (3 * "d" "/") "x")", "ddd/ddd/x"},
        {"3 * bytes(1 2) bytes(9)", std::string("\1\2\1\2\1\2\x09", 7)},
        {R"(0 * "gone" "")", ""},
        {"\"one\\n\"\n       \"two\\n\"", "one\ntwo\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseValue(row.text), row.bytes);
    }
}

// Covers quoting, escapes, byte range, repetition and grouping. The last row asks for 100000000 *
// 3 = 300 million bytes, which has to be refused by its size instead of being built.
TEST(CaseFileValue, MistakesAreRefused) {
    const struct {
        const char* text;
        // A fragment that must occur somewhere in the error, so the wording around it can change
        // without breaking the row.
        const char* message;
    } rows[] = {
        {R"("open)", "not closed"},
        {R"("\q")", "unknown escape"},
        {R"("\x4")", "two hex digits"},
        {"bytes(256)", "0 to 255"},
        {R"(3 * )", "nothing to repeat"},
        {"3", "expected a value"},
        {R"("a" ))", "unexpected ')'"},
        {R"(("a")", "expected ')'"},
        {R"(100000000 * "abc")", "too large"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        try {
            // Returning normally is the failure here, so the next statement reports it. An
            // exception of another type is not caught below, and GoogleTest then fails the whole
            // test.
            parseValue(row.text);
            ADD_FAILURE() << "accepted";
        } catch (const CaseFileError& e) {
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
        }
    }
}

// The first case mixes run, set-up and result directives, with a comment line in its middle and a
// value continued on an indented line. The second uses the partial checks on standard output,
// which cannot stand beside a full "stdout" value.
TEST(CaseFile, EveryDirectiveLandsInItsField) {
    const std::string text =
        "# a comment before the first case\n"
        "case Everything\n"
        "run tralvo \"in.bin\", \"-o\" 3 * \"w\"\n"
        "as nobody\n"
        "stdout-to closed-pipe\n"
        "closed stdin\n"
        "closed stderr\n"
        "file-size-limit 4096\n"
        "dir \"ro\"\n"
        "file \"in.bin\" = bytes(170)\n"
        "mode \"ro\" 0555\n"
        "  # a comment inside the case\n"
        "link \"debug.asm\" -> \"/dev/full\"\n"
        "status 141\n"
        "after \"file.asm\" = \"        STOP\\n\"\n"
        "                   \"        END\\n\"\n"
        "\n"
        "case Outputs\n"
        "run zorvi\n"
        "status 0\n"
        "stdout-begins \"Hello\"\n"
        "stdout-ends \"STOP----\\n\"\n"
        "stdout-size 120\n"
        "stdout-count 2 \"==\\n\"\n"
        "stdout-lacks \"ERROR\"\n"
        "stdout-after \"R0 \" 3 = \"000\", \"005\"\n"
        "stderr \"ERROR escribiendo salida estandar\\n\"\n";
    const auto cases = parseCases(text, "t.cases");
    // Fatal, because the references below index both elements.
    ASSERT_EQ(cases.size(), 2u);

    const FaultCase& a = cases[0];
    EXPECT_EQ(a.name, "Everything");
    EXPECT_EQ(a.where, "t.cases:2");
    EXPECT_EQ(a.program, "tralvo");
    // A comma separates arguments while pieces side by side join: `"-o" 3 * "w"` is the single
    // argument -owww.
    EXPECT_EQ(a.args, (std::vector<std::string>{"in.bin", "-owww"}));
    EXPECT_TRUE(a.asNobody);
    EXPECT_EQ(a.stdoutTo, StdoutTo::ClosedPipe);
    EXPECT_TRUE(a.closedStdin);
    EXPECT_FALSE(a.closedStdout);
    EXPECT_TRUE(a.closedStderr);
    EXPECT_EQ(a.fileSizeLimit, 4096u);
    // All four kinds of step share one list in the order written, which lets a case create a
    // directory first and take away its permissions later.
    ASSERT_EQ(a.setup.size(), 4u);
    EXPECT_EQ(a.setup[0].kind, SetupStep::Kind::Dir);
    EXPECT_EQ(a.setup[0].path, "ro");
    EXPECT_EQ(a.setup[1].kind, SetupStep::Kind::File);
    EXPECT_EQ(a.setup[1].content, "\xaa");
    EXPECT_EQ(a.setup[2].kind, SetupStep::Kind::Mode);
    EXPECT_EQ(a.setup[2].mode, 0555u);
    EXPECT_EQ(a.setup[3].kind, SetupStep::Kind::Link);
    EXPECT_EQ(a.setup[3].path, "debug.asm");
    EXPECT_EQ(a.setup[3].content, "/dev/full");
    // 141 is 128 + 13, the status after SIGPIPE, which fits a run whose output goes to a pipe
    // without a reader.
    EXPECT_EQ(a.status, 141);
    // False because of the closed pipe alone; the descriptor itself is not marked closed, as
    // checked above.
    EXPECT_FALSE(a.capturesStdout());
    EXPECT_EQ(a.after, (std::map<std::string, std::string>{{"file.asm", "        STOP\n        END\n"}}));

    const FaultCase& b = cases[1];
    EXPECT_TRUE(b.args.empty());
    EXPECT_TRUE(b.capturesStdout());
    // Must stay unset when just the beginning and end are given, since the fault table compares
    // the whole output whenever this has a value.
    EXPECT_FALSE(b.out.has_value());
    EXPECT_EQ(b.outBegins, std::optional<std::string>("Hello"));
    EXPECT_EQ(b.outEnds, std::optional<std::string>("STOP----\n"));
    EXPECT_EQ(b.outSize, std::optional<std::size_t>(120));
    // Without a "*" the leading 2 is the expected count, not a repetition of the text.
    EXPECT_EQ(b.outCounts, (std::vector<std::pair<std::size_t, std::string>>{{2, "==\n"}}));
    EXPECT_EQ(b.outLacks, (std::vector<std::string>{"ERROR"}));
    ASSERT_EQ(b.outFields.size(), 1u);
    EXPECT_EQ(b.outFields[0].marker, "R0 ");
    EXPECT_EQ(b.outFields[0].width, 3u);
    EXPECT_EQ(b.outFields[0].values, (std::vector<std::string>{"000", "005"}));
    EXPECT_EQ(b.err, "ERROR escribiendo salida estandar\n");
}

TEST(CaseFile, MistakesNameTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } rows[] = {
        {"case A\nrun zorvi\n", "t.cases:1: case A has no status"},
        {"case A\nstatus 0\n", "t.cases:1: case A has no run"},
        {"case A\nrun zorvi\nstatus 0\nstatus 1\n", "t.cases:4: a second status"},
        {"case A\nrun cat\n", "t.cases:2: unknown program cat"},
        {"case A\nrun zorvi\nstatus 0\nexpect \"x\"\n", "t.cases:4: unknown directive expect"},
        {"status 0\n", "t.cases:1: status before any case"},
        {"  \"x\"\n", "t.cases:1: indented line before any directive"},
        {"case A\nrun zorvi\nstatus 0\nstdout-to dev-full\nstdout \"x\"\n", "does not capture"},
        {"case A\nrun zorvi\nstatus 0\nclosed stdout\nstdout-size 0\n", "does not capture"},
        {"case A\nrun zorvi\nstatus 0\nstdout \"x\"\nstdout-ends \"x\"\n", "the whole stdout and a part"},
        {"case A\nrun zorvi\nstatus 0\nclosed stderr\nstderr \"x\"\n", "a standard error that it closes"},
        {"case A\nrun zorvi\nstatus 0\nafter \"f\" = \"1\"\nafter \"f\" = \"2\"\n", "t.cases:5: a second after"},
        {"case A\nrun zorvi\nstatus 0\nmode \"f\" 0558\n", "t.cases:4: not an octal number"},
        {"case A\nrun zorvi\nstatus 0 1\n", "t.cases:3: unexpected '1'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        try {
            parseCases(row.text, "t.cases");
            ADD_FAILURE() << "accepted";
        } catch (const CaseFileError& e) {
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
        }
    }
}

TEST(CaseFile, NamesAreUniqueAcrossFilesAndFilesLoadInNameOrder) {
    testsupport::TempDir dir;
    // Written before a.cases, so getting First ahead of Second shows sorting by name and not by
    // creation. The text file holds a case with neither run nor status, which would raise an error
    // if it were parsed.
    testsupport::writeFile(dir.file("b.cases"), "case Second\nrun zorvi\nstatus 0\n");
    testsupport::writeFile(dir.file("a.cases"), "case First\nrun zorvi\nstatus 0\n");
    testsupport::writeFile(dir.file("notes.txt"), "case Ignored\n");
    const auto cases = faults::loadCases(dir.path());
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].name, "First");
    EXPECT_EQ(cases[1].name, "Second");

    testsupport::writeFile(dir.file("c.cases"), "\ncase First\nrun tralvo\nstatus 0\n");
    try {
        faults::loadCases(dir.path());
        ADD_FAILURE() << "a repeated name was accepted";
    } catch (const CaseFileError& e) {
        // Compares the full message: it names both places, by file name without the directory. As
        // c.cases sorts last, its case is the one refused.
        EXPECT_STREQ(e.what(), "c.cases:2: case First is already at a.cases:1");
    }

    testsupport::TempDir empty;
    // A directory without case files is an error, so a wrong path cannot pass as a table with
    // nothing to run.
    EXPECT_THROW(faults::loadCases(empty.path()), CaseFileError);
}

}  // namespace

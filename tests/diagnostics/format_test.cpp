// The compiler form: location, severity, message, source line and caret;
// colour only when asked for; -w and --werror.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zorvi/diagnostics.h"

namespace {

using zorvi::assembler::applyWarningOptions;
using zorvi::assembler::Diagnostic;
using zorvi::assembler::formatDiagnostics;
using zorvi::assembler::hasErrors;
using zorvi::assembler::Severity;

// Builds diagnostics by hand and checks the exact text printed for them, then how the two warning
// options change a list. The source mixes CR LF ends with tabs, so the expected texts also show
// that the carriage return is dropped and the tabs are kept.
const std::string kSource = "/ demo\r\n\tmov\tr9,r0\r\n  nop\r\n";

TEST(DiagnosticFormat, PlainTextWithSourceLineAndCaret) {
    // Range and fixes stay empty, so the caret is placed from the column alone. In the caret line
    // the tabs are copied and other characters become blanks: tab, three blanks for `mov`, tab,
    // then the caret at column 6.
    const std::vector<Diagnostic> d = {{Severity::kError, 2, 6, "bad register", {}, {}},
                                       {Severity::kWarning, 3, 3, "look here", {}, {}}};
    EXPECT_EQ(formatDiagnostics(d, "dir/prog.asm", kSource, false),
              "dir/prog.asm:2:6: error: bad register\n"
              "\tmov\tr9,r0\n"
              "\t   \t^\n"
              "dir/prog.asm:3:3: warning: look here\n"
              "  nop\n"
              "  ^\n");
}

TEST(DiagnosticFormat, ColourMarksLocationSeverityMessageAndCaret) {
    const std::vector<Diagnostic> d = {{Severity::kError, 3, 3, "m", {}, {}}, {Severity::kWarning, 3, 3, "w", {}, {}}};
    EXPECT_EQ(formatDiagnostics(d, "p.asm", kSource, true),
              "\033[1mp.asm:3:3:\033[0m \033[1;31merror:\033[0m \033[1mm\033[0m\n  nop\n  \033[1;32m^\033[0m\n"
              "\033[1mp.asm:3:3:\033[0m \033[1;35mwarning:\033[0m \033[1mw\033[0m\n  nop\n  \033[1;32m^\033[0m\n");
}

TEST(DiagnosticFormat, CaretPastTheEndOfTheLine) {
    // The line has 3 characters and the column is 5, so four blanks come before the caret.
    const std::vector<Diagnostic> d = {{Severity::kError, 1, 5, "missing", {}, {}}};
    EXPECT_EQ(formatDiagnostics(d, "p.asm", "  j", false), "p.asm:1:5: error: missing\n  j\n    ^\n");
}

TEST(DiagnosticOptions, NoWarningsAndWarningsAsErrors) {
    const std::vector<Diagnostic> both = {{Severity::kWarning, 1, 1, "w", {}, {}}, {Severity::kError, 2, 1, "e", {}, {}}};

    // The options change the list in place, so the test works on a copy and `both` can serve
    // again.
    std::vector<Diagnostic> d = both;
    applyWarningOptions(d, true, false);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].message, "e");

    d = {both[0]};
    EXPECT_FALSE(hasErrors(d));
    // The warning stays in the list but turns into an error, which is why hasErrors gives the
    // opposite answer afterwards.
    applyWarningOptions(d, false, true);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].severity, Severity::kError);
    EXPECT_EQ(d[0].message, "w [--werror]");
    EXPECT_TRUE(hasErrors(d));

    // -w wins: there is no warning left to count as an error.
    d = {both[0]};
    applyWarningOptions(d, true, true);
    EXPECT_TRUE(d.empty());
}

}  // namespace

// How a diagnostic is rendered: the first line, the source line shown as a
// terminal can show it, the caret under the column, and the summary line.
#include "conversion/diagnosticprinter.h"

#include <gtest/gtest.h>

namespace {

// Builds a warning whose text stays the V20 one whatever the kind, so a test of another kind sets
// strText itself where it shows. Columns are counted in bytes from 1.
stDiagnostic Make(long nLine, long nColumn, std::string strSourceLine,
                  DiagnosticKind kind = DIAGNOSTIC_KIND_VOLUME) {
    stDiagnostic diagnostic;
    diagnostic.strFile = "song.3mle";
    diagnostic.nLine = nLine;
    diagnostic.nColumn = nColumn;
    diagnostic.kind = kind;
    diagnostic.strText = "V20 is above 15 and is written as V15";
    diagnostic.strSourceLine = std::move(strSourceLine);
    return diagnostic;
}

// Column 7 is the V, with six bytes in front, so the caret has six spaces after the bar's own one.
// The line number is right-aligned in five places.
TEST(DiagnosticPrinter, TheIssueExample) {
    EXPECT_EQ(FormatDiagnostic(Make(12, 7, "C4 D4 V20 E4")),
              "song.3mle:12:7: warning: V20 is above 15 and is written as V15 [volume]\n"
              "   12 | C4 D4 V20 E4\n"
              "      |       ^\n");
}

TEST(DiagnosticPrinter, ErrorsWholeFilesAndWideLineNumbers) {
    stDiagnostic syntax = Make(1, 3, "  T120", DIAGNOSTIC_KIND_SYNTAX);
    syntax.bError = true;
    syntax.strText = "MML before the first section header";
    EXPECT_EQ(FormatDiagnostic(syntax),
              "song.3mle:1:3: error: MML before the first section header [syntax]\n"
              "    1 |   T120\n"
              "      |   ^\n");
    stDiagnostic tempo = Make(0, 0, "", DIAGNOSTIC_KIND_TEMPO);
    tempo.strText = "no tempo";
    EXPECT_EQ(FormatDiagnostic(tempo), "song.3mle: warning: no tempo [tempo]\n");
    // Seven digits overflow the five places, and the caret line's margin has to widen with them to
    // keep the caret under its column.
    EXPECT_EQ(FormatDiagnostic(Make(1234567, 1, "V20")),
              "song.3mle:1234567:1: warning: V20 is above 15 and is written as V15 [volume]\n"
              "1234567 | V20\n"
              "        | ^\n");
}

TEST(DiagnosticPrinter, ShowsWhatATerminalCannot) {
    struct Case {
        const char* szWhat;
        std::string strLine;
        // A byte column in strLine, not a screen column: behind a two-byte letter V is at 3 but
        // one place in, behind a three-byte wide one at 4 but two places in.
        long nColumn;
        std::string strShown;  // the source line after "    1 | "
        std::string strCaret;  // the caret line after "      | "
    };
    // The first row traced: the tab fills places 1 to 8, V20 ends at 11, and the second tab needs
    // five spaces to reach 16. A byte shown as a bracketed hex pair takes four places and moves
    // the caret by four.
    const Case cases[] = {
        {"tabs move to the next multiple of eight", "\tV20\tx", 2, "        V20     x",
         "        ^"},
        {"a tab after text", "ab\tV", 4, "ab      V", "        ^"},
        {"control bytes and 127", "\x01V\x7f", 2, "<01>V<7F>", "    ^"},
        {"a carriage return inside the line", "C\rV20", 3, "C<0D>V20", "     ^"},
        {"valid UTF-8 passes", "\xC3\xA9V", 3, "\xC3\xA9V", " ^"},
        {"wide characters take two columns", "\xE6\x97\xA5V", 4, "\xE6\x97\xA5V", "  ^"},
        {"bytes that are no UTF-8", "\xFF\xC3V", 3, "<FF><C3>V", "        ^"},
        {"a caret at the end of the line", "V", 2, "V", " ^"},
    };
    for (const Case& c : cases) {
        const std::string strBlock = FormatDiagnostic(Make(1, c.nColumn, c.strLine));
        // Skips the first line, so that only the source line and the caret line are compared.
        const std::string::size_type nSecond = strBlock.find('\n') + 1;
        EXPECT_EQ(strBlock.substr(nSecond),
                  "    1 | " + c.strShown + "\n      | " + c.strCaret + "\n")
            << c.szWhat;
    }
    stDiagnostic odd = Make(1, 1, "V");
    // In the name and the text a tab is shown as its hex code, not widened as in the source line.
    odd.strFile = "a\tb\x1b.3mle";
    odd.strText = "x\ry";
    // 38 bytes reach just past the opening bracket, so the kind's name is left out.
    EXPECT_EQ(FormatDiagnostic(odd).substr(0, 38), "a<09>b<1B>.3mle:1:1: warning: x<0D>y [");
    // The name and the text on their own, as that first line shows them.
    EXPECT_EQ(ShownText(odd.strFile), "a<09>b<1B>.3mle");
    EXPECT_EQ(ShownText("x\ry \xC3\xA9\xFF\xC3 \xE6\x97\xA5\x7f"),
              "x<0D>y \xC3\xA9<FF><C3> \xE6\x97\xA5<7F>");
    EXPECT_EQ(ShownText(""), "");
}

TEST(DiagnosticPrinter, LongLinesAreCutAroundTheColumn) {
    std::string strLine(1000, 'c');
    strLine[500] = 'V';
    const std::string strBlock = FormatDiagnostic(Make(3, 501, strLine));
    const std::string::size_type nSource = strBlock.find('\n') + 1;
    const std::string::size_type nCaret = strBlock.find('\n', nSource) + 1;
    const std::string strShown = strBlock.substr(nSource, nCaret - nSource - 1);
    const std::string strCaret = strBlock.substr(nCaret, strBlock.size() - nCaret - 1);
    EXPECT_EQ(strShown.substr(0, 11), "    3 | ...");
    EXPECT_EQ(strShown.substr(strShown.size() - 3), "...");
    EXPECT_LT(strShown.size(), 140u);
    ASSERT_EQ(strCaret.back(), '^');
    // Both lines have a margin of the same width, so the caret, last in its line, has the same
    // index as the V above it.
    EXPECT_EQ(strShown[strCaret.size() - 1], 'V');
    // Near the start the window starts at the line's start.
    const std::string strNear = FormatDiagnostic(Make(3, 5, strLine));
    EXPECT_NE(strNear.find("\n    3 | ccccccccccc"), std::string::npos);
    EXPECT_NE(strNear.find("\n      |     ^\n"), std::string::npos);
}

TEST(DiagnosticPrinter, Summary) {
    EXPECT_EQ(FormatDiagnosticSummary({}), "quillbeat: 0 warnings\n");
    EXPECT_EQ(FormatDiagnosticSummary({Make(1, 1, "V20")}), "quillbeat: 1 warning (volume 1)\n");
    // Octave is given first, yet the counts follow the order of the kinds, with the two ties added
    // up and absent kinds left out.
    std::vector<stDiagnostic> diagnostics = {
        Make(1, 1, "", DIAGNOSTIC_KIND_OCTAVE), Make(1, 1, "", DIAGNOSTIC_KIND_TIE),
        Make(1, 1, "", DIAGNOSTIC_KIND_LENGTH_DOT), Make(1, 1, "", DIAGNOSTIC_KIND_TIE)};
    EXPECT_EQ(FormatDiagnosticSummary(diagnostics),
              "quillbeat: 4 warnings (tie 2, length-dot 1, octave 1)\n");
    diagnostics.push_back(Make(1, 1, "", DIAGNOSTIC_KIND_SYNTAX));
    // An error is counted apart from the warnings but joins them in the list of kinds.
    diagnostics.back().bError = true;
    EXPECT_EQ(FormatDiagnosticSummary(diagnostics),
              "quillbeat: 4 warnings and 1 error (syntax 1, tie 2, length-dot 1, octave 1)\n");
}

TEST(DiagnosticPrinter, KindNamesInTableOrder) {
    const char* const kNames[] = {"syntax", "section",    "unplayed",   "remark", "block-remark",
                                  "tie",    "join",       "length-dot", "octave", "tilde",
                                  "volume", "instrument", "custom",     "tempo"};
    // The enum value is the index into kNames, so the kinds must run from 0 without gaps, and a
    // kind added among them needs its name at the same place, or the names after it no longer
    // match.
    for (int nKind = DIAGNOSTIC_KIND_SYNTAX; nKind <= DIAGNOSTIC_KIND_TEMPO; ++nKind) {
        EXPECT_STREQ(DiagnosticKindName(static_cast<DiagnosticKind>(nKind)), kNames[nKind]);
    }
}

}  // namespace

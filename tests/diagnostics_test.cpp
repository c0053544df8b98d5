// The -w diagnostics of a conversion: what triggers each kind and where it
// points, their order, and that -w changes nothing but standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "conversion/diagnosticprinter.h"
#include "conversion/memorystore.h"
#include "converter/core/threeml.h"
#include "frontend/diagnosticreport.h"
#include "frontend/driver.h"
#include "tests/failingsource.h"

namespace {

// What one run leaves behind. strErrors is the rendered text and diagnostics the same reports as
// records, so a test can check one against the other.
struct Conversion {
    int nStatus = -1;
    std::string strMsd;
    std::string strConsole;
    std::string strErrors;
    std::vector<stDiagnostic> diagnostics;
};

// Runs `args` then "song.3mle" on the score (and custom MML file) in memory.
Conversion Convert(ArgV args, const std::string& strScore,
                   std::optional<std::string> strCustom = std::nullopt) {
    Conversion run;
    MemoryStore files(strScore, &run.strMsd);
    if (strCustom) files.HoldCustomMML(*strCustom);
    args.push_back("song.3mle");
    std::ostringstream console;
    std::ostringstream errors;
    // The true lets the report render ahead of its turn on other threads, which needs a stream
    // that the messages of the conversion do not share; here those go to console.
    DiagnosticReport report(&errors, &run.diagnostics, true);
    ConversionRequest where;
    where.pFiles = &files;
    where.pDiagnostics = &report;
    // The report is handed over in every run, but stays silent unless args has -w. Its summary is
    // expected in errors straight after, so RunProgram has to have finished it by the time it
    // returns.
    run.nStatus = RunProgram(args, console, &errors, where);
    run.strConsole = console.str();
    run.strErrors = errors.str();
    return run;
}

// "LINE:COLUMN kind" of each diagnostic, "-" for the line of a whole-file one,
// and the file's name in front when it is not the score's.
std::vector<std::string> Places(const std::vector<stDiagnostic>& diagnostics) {
    std::vector<std::string> places;
    for (const stDiagnostic& diagnostic : diagnostics) {
        std::string strPlace = diagnostic.strFile == "song.3mle" ? "" : diagnostic.strFile + ":";
        strPlace += diagnostic.nLine == 0 ? "-"
                                          : std::to_string(diagnostic.nLine) + ":" +
                                                std::to_string(diagnostic.nColumn);
        places.push_back(strPlace + " " + DiagnosticKindName(diagnostic.kind));
    }
    return places;
}

// Where two long texts first differ, with some of each from there, or ""
// when they are equal: a failure shows that much, not megabytes.
std::string Difference(const std::string& strA, const std::string& strB) {
    if (strA == strB) return "";
    // With both ends given, the search stops at the shorter text. When one text is the start of
    // the other, nAt is its length, which substr still accepts: "ab" and "abc" give "at byte 2: []
    // against [c]".
    const auto mismatch = std::mismatch(strA.begin(), strA.end(), strB.begin(), strB.end());
    const auto nAt = static_cast<std::size_t>(mismatch.first - strA.begin());
    return "at byte " + std::to_string(nAt) + ": [" + strA.substr(nAt, 80) + "] against [" +
           strB.substr(nAt, 80) + "]";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string strJoined;
    for (const std::string& strLine : lines) strJoined += strLine + "\n";
    return strJoined;
}

struct KindCase {
    const char* szWhat;
    ArgV options;
    std::string strScore;
    std::vector<std::string> places;
};

void ExpectPlaces(const std::vector<KindCase>& cases) {
    for (const KindCase& c : cases) {
        ArgV args = c.options;
        args.insert(args.begin(), "-w");
        const Conversion run = Convert(args, c.strScore);
        // The full list is compared in the order told: a place too many, missing or out of order
        // fails the case.
        EXPECT_EQ(Places(run.diagnostics), c.places) << c.szWhat;
    }
}

TEST(Diagnostics, LineKinds) {
    std::string strEighteen;
    for (int n = 1; n <= 17; ++n) strEighteen += "[S" + std::to_string(n) + "]\nC\n";
    // Spaces in front of a line remark are not MML, but a tab is: the line with two spaces is
    // passed over and the one with a tab reported. Before the first header a lone tab is likewise
    // a syntax error, while the column given for t120 skips its two spaces. A block remark counts
    // as closed only by a close later on the same line that shares no byte with the opening.
    ExpectPlaces({
        {"data before the first header", {}, "\n  t120 c\n[A]\n", {"2:3 syntax"}},
        {"a tab before the first header", {}, "\t\n[A]\n", {"1:1 syntax"}},
        {"a remark alone before the first header", {}, "// x\n /* x */\n[A]\n", {"2:2 syntax"}},
        {"a remark before the bracket", {}, "// see [A]\nC\n", {"1:8 section"}},
        {"an open remark before the bracket", {}, "x /* [A] */\n", {"1:6 section"}},
        {"a remark after the header", {}, "[A] // x\n[B] /* y */\n", {}},
        {"the 18th channel section",
         {},
         strEighteen + "[Settings]\n  [S18]\n[S19]x\n",
         {"36:3 unplayed", "37:1 unplayed"}},
        {"MML in front of a remark",
         {},
         "[A]\nCDE // x\n  // x\n\t// x\n",
         {"2:1 remark", "4:1 remark"}},
        {"remarks outside channel sections", {}, "C // x\n[Settings]\nC // x\n", {}},
        {"an unclosed remark", {}, "[A]\nC /* x\nD\n*/ E\n", {"2:3 block-remark"}},
        {"a closed remark", {}, "[A]\nC /* x */ D\n", {}},
        {"a close that is part of the opening", {}, "[A]\nC/*/D\n", {"2:2 block-remark"}},
        {"a close only before the opening", {}, "[A]\nA */ B /* C\n", {"2:8 block-remark"}},
        {"an unclosed remark in a reserved section", {}, "[Settings]\nC /* x\n", {}},
    });
}

// A tempo counts only in a channel section, so T120 under [Settings] does not help, and after a
// syntax error its absence is not reported.
TEST(Diagnostics, FilterKinds) {
    // What stays silent matters as much as what is reported. Two notes of even length n join into
    // n/2, so E6&E6 is an exact third, while E3&E3 is two thirds, which no single undotted length
    // gives. One < alone is no run. A dot is reported after L4 and L16, not after C4 or L128. V015
    // is reported although it is worth 15. With -ri, @1C, @12C and @123 go without a word, while
    // @C with no digit and @1234 with four are told of.
    ExpectPlaces({
        {"ties that join nothing",
         {},
         "[A]\nC&D C4&D4 &C C+&C\n",
         {"2:2 tie", "2:7 tie", "2:11 tie", "2:16 tie"}},
        {"exact joins", {}, "[A]\nC2&C2 D4&D4 E6&E6 F8&F8\n", {}},
        {"inexact joins",
         {},
         "[A]\nC0&C0 D1&D1 E3&E3 F5&F5 G7&G7 A9&A9\n",
         {"2:3 join", "2:9 join", "2:15 join", "2:21 join", "2:27 join", "2:33 join"}},
        {"a third tied note", {}, "[A]\nC4&C4&C4\n", {"2:6 tie"}},
        {"length dots",
         {},
         "[A]\nL4. L16. C4. L128. L8..\n",
         {"2:3 length-dot", "2:8 length-dot", "2:22 length-dot"}},
        {"octave runs", {}, "[A]\n<<<C < D<<E\n", {"2:1 octave", "2:9 octave"}},
        {"tildes", {}, "[A]\n~5C\n[B]\nC~5\n[C]\nCD~5E AB~~5\n", {"6:3 tilde", "6:9 tilde"}},
        {"volumes",
         {},
         "[A]\nV15 V16 V5 V015 V127 V+20 V-20 V\n",
         {"2:5 volume", "2:12 volume", "2:17 volume", "2:22 volume", "2:27 volume"}},
        {"instruments kept", {}, "[A]\n@C @1234\n", {}},
        {"instruments removed",
         {"-ri"},
         "[A]\n@12C @C @1234 @1C @&C @123 @\n",
         {"2:6 instrument", "2:9 instrument", "2:20 tie"}},
        {"a tempo found", {"-ft"}, "[A]\nc t90\n", {}},
        {"no tempo in a channel section", {"-ft"}, "[Settings]\nT120\n[A]\nC\n", {"- tempo"}},
        {"no tempo after a syntax error", {"-ft"}, "C\n", {"1:1 syntax"}},
    });
}

TEST(Diagnostics, PositionsPointIntoTheFile) {
    ExpectPlaces({
        {"after the first =", {}, "[A]\nkey = C&D\nK=V=V20\n", {"2:8 tie", "3:5 volume"}},
        {"both sides of a remark", {}, "[A]\nC&D /* x&y */ E&F\n", {"2:2 tie", "2:16 tie"}},
        {"behind a close", {}, "[A]\nx */ G&A\n", {"2:7 tie"}},
        {"after tabs", {}, "[A]\n\tC&D\t V20\n", {"2:3 tie", "2:7 volume"}},
        {"across the lines of a section",
         {},
         "[A]\nC3&\n  C3 L4\n.\n<\n<\n",
         {"2:3 join", "4:1 length-dot", "5:1 octave"}},
        {"CR LF line ends", {}, "[A]\r\nC&D\r\n\r\nV20\r\n", {"2:2 tie", "4:1 volume"}},
        {"a CR inside a line is a byte",
         {},
         "[A]\nC\rV20 // x\rV20\n[B]\nC\rV20\n",
         {"2:1 remark", "4:3 volume"}},
        {"nothing after a byte 26", {}, "[A]\nV20\x1aV20\n", {"2:1 volume"}},
        {"a remark line that gives its text twice",
         {},
         "[A]\n*/ C&D /* x\n",
         {"2:5 tie", "2:5 tie", "2:8 block-remark"}},
        {"a remark line whose two texts overlap: by position, not the file's order",
         {},
         "[A]\n*/ V20 C&D /* x\n",
         {"2:4 volume", "2:4 volume", "2:9 tie", "2:9 tie", "2:12 block-remark"}},
        {"section and unplayed at one place, then the lines after",
         {},
         "[1]\n[2]\n[3]\n[4]\n[5]\n[6]\n[7]\n[8]\n[9]\n[10]\n[11]\n[12]\n[13]\n[14]\n[15]\n[16]\n["
         "17]\nV20\n// [18]\nV20\n",
         {"18:1 volume", "19:4 section", "19:4 unplayed", "20:1 volume"}},
    });
}

// "LINE:COLUMN+LENGTH kind" of each diagnostic: how much of the line each covers.
std::vector<std::string> Spans(const std::vector<stDiagnostic>& diagnostics) {
    std::vector<std::string> spans;
    for (const stDiagnostic& diagnostic : diagnostics) {
        spans.push_back(
            std::to_string(diagnostic.nLine) + ":" + std::to_string(diagnostic.nColumn) + "+" +
            std::to_string(diagnostic.nLength) + " " + DiagnosticKindName(diagnostic.kind));
    }
    return spans;
}

TEST(Diagnostics, LengthsCoverWhatWasWritten) {
    struct LengthCase {
        const char* szWhat;
        ArgV options;
        std::string strScore;
        std::vector<std::string> spans;
    };
    // A join runs from its & to the end of the second note: in "C&D C3&C3" that is &C3, three
    // bytes from column 7. Spaces inside a number count, so "V 2  0" covers six. A span stays in
    // its line: V2 with its 0 on the next line covers two bytes. Kinds that concern a whole line
    // or file, and the syntax error, have length 0.
    const std::vector<LengthCase> cases = {
        {"ties, a join from its tie to the second note",
         {},
         "[A]\nC&D C3&C3\n",
         {"2:2+1 tie", "2:7+3 join"}},
        {"the dropped dot", {}, "[A]\nL16.\n", {"2:4+1 length-dot"}},
        {"octave runs", {}, "[A]\n<<<C <<D\n", {"2:1+3 octave", "2:6+2 octave"}},
        {"tildes with and without their digit",
         {},
         "[A]\nCD~5E AB~~5\n",
         {"2:3+2 tilde", "2:9+3 tilde"}},
        {"two- and three-digit volumes", {}, "[A]\nV20 V015\n", {"2:1+3 volume", "2:5+4 volume"}},
        {"instruments", {"-ri"}, "[A]\n@1234 @C\n", {"2:1+5 instrument", "2:7+2 instrument"}},
        {"spaces written inside count", {}, "[A]\nV 2  0 c\n", {"2:1+6 volume"}},
        {"a change that goes on to the next line covers the rest of its own",
         {},
         "[A]\nc V2\n0\n",
         {"2:3+2 volume"}},
        {"a tilde at the very end", {}, "[A]\nCD~\n", {"2:3+1 tilde"}},
        {"a remark line that gives its text twice, whose changes are sorted",
         {},
         "[A]\n*/ V20 C3&C3 /* x\n",
         {"2:4+3 volume", "2:4+3 volume", "2:10+3 join", "2:10+3 join", "2:14+0 block-remark"}},
        {"whole-line and whole-file kinds cover no bytes",
         {"-ft"},
         "[A]\nC // x\nC /* y\n",
         {"2:1+0 remark", "3:3+0 block-remark", "0:0+0 tempo"}},
        {"the syntax error", {}, "  C\n", {"1:3+0 syntax"}},
    };
    for (const LengthCase& c : cases) {
        ArgV args = c.options;
        args.insert(args.begin(), "-w");
        EXPECT_EQ(Spans(Convert(args, c.strScore).diagnostics), c.spans) << c.szWhat;
    }
}

TEST(Diagnostics, OnALongLine) {
    // 16 MB of plain MML in one line, with a change at its start, in its
    // middle and at its end.
    std::string strLine = "V20 ";
    const std::string strRun = "c8 d8 e8 f8 g8 a8 b8 ";
    while (strLine.size() < (8u << 20)) strLine += strRun;
    // The line ends in a space here, and the & is the third byte added next, so its column,
    // counted from 1, is the size plus 3. nEnd is likewise the column of the l, two in front of
    // the dot.
    const std::size_t nMiddle = strLine.size() + 3;
    strLine += "d8&e8 ";
    while (strLine.size() < (16u << 20)) strLine += strRun;
    const std::size_t nEnd = strLine.size() + 1;
    strLine += "l4.";
    const Conversion run = Convert({"-w", "-rc"}, "[A]\n" + strLine + "\r\n");
    EXPECT_EQ(Places(run.diagnostics),
              (std::vector<std::string>{"2:1 volume", "2:" + std::to_string(nMiddle) + " tie",
                                        "2:" + std::to_string(nEnd + 2) + " length-dot"}));
    ASSERT_EQ(run.diagnostics.size(), 3u);
    // The record keeps the whole line, without the CR LF; only the printed form is cut.
    EXPECT_EQ(run.diagnostics[1].strSourceLine, strLine);
    // The shown line is cut to a window around the column.
    const std::string strShown = FormatDiagnostic(run.diagnostics[1]);
    EXPECT_LT(strShown.size(), 400u);
    EXPECT_NE(strShown.find(" d8&e8 "), std::string::npos) << strShown;
    EXPECT_EQ(run.strErrors.size(),
              strShown.size() + FormatDiagnostic(run.diagnostics[0]).size() +
                  FormatDiagnostic(run.diagnostics[2]).size() +
                  std::string("quillbeat: 3 warnings (tie 1, length-dot 1, volume 1)\n").size());
}

TEST(Diagnostics, CustomFileFirstThenScoreThenTempo) {
    const Conversion run = Convert({"-w", "-ft", "-acf", "my.custom"}, "[A]\nV20\n",
                                   "fmr = v1\n\nxyz=v2\r\npsg1=l8\nno equals\n=v3\nFM7=V1\n");
    // The missing tempo comes last: that none was found is known only at the end of the score.
    EXPECT_EQ(Places(run.diagnostics),
              (std::vector<std::string>{"my.custom:1:1 custom", "my.custom:3:1 custom",
                                        "my.custom:6:1 custom", "2:1 volume", "- tempo"}));
    ASSERT_EQ(run.diagnostics.size(), 5u);
    EXPECT_EQ(run.diagnostics[1].strSourceLine, "xyz=v2");
    EXPECT_EQ(run.diagnostics[3].strSourceLine, "V20");
    // Printed in the same order, with the summary last.
    std::string strExpected;
    for (const stDiagnostic& diagnostic : run.diagnostics)
        strExpected += FormatDiagnostic(diagnostic);
    // The summary goes by kind, not by time, so volume stands in front of custom.
    strExpected += "quillbeat: 5 warnings (volume 1, custom 3, tempo 1)\n";
    EXPECT_EQ(run.strErrors, strExpected);
}

TEST(Diagnostics, RecordsOfTheSyntaxError) {
    const Conversion run = Convert({"-w"}, "  t120 /* x */\n");
    ASSERT_EQ(run.diagnostics.size(), 1u);
    const stDiagnostic& syntax = run.diagnostics[0];
    EXPECT_EQ(syntax.strFile, "song.3mle");
    EXPECT_TRUE(syntax.bError);
    EXPECT_FALSE(syntax.strText.empty());
    // 23 bytes reach the first letter of the message, which leaves its wording free.
    EXPECT_EQ(run.strErrors.substr(0, 23), "song.3mle:1:3: error: M");
    EXPECT_NE(run.strErrors.find("\nquillbeat: 0 warnings and 1 error (syntax 1)\n"),
              std::string::npos);
    EXPECT_EQ(run.nStatus, EXIT_STATUS_FAILED);
}

// Scores that give every kind of diagnostic, and some that give none.
const char* const kScores[] = {
    "",
    "[A]\nt120 l4. c3&c3 <<d e~5f v20 @1234 @c\n// see [B]\ncde // x\n/* open\nv127\n",
    "x\n[A]\n",
    ("[1]\n[2]\n[3]\n[4]\n[5]\n[6]\n[7]\n[8]\n[9]\n[10]\n[11]\n[12]\n[13]\n[14]\n[15]\n[16]\n[17]\n"
     "[18]\nv20\n[Settings]\nt1\n"),
    "[A]\r\nc4&c4&c4\r\n\r\nK = L16..\r\nV015 /* x */ V99\n",
};

TEST(Diagnostics, OnlyStandardErrorChanges) {
    const std::vector<ArgV> optionSets = {
        {}, {"-ft"}, {"-ri", "-rc"}, {"-v", "-ft", "-ri"}, {"-acf", "c.txt", "-ac", "V9"}};
    for (const char* szScore : kScores) {
        for (const ArgV& options : optionSets) {
            SCOPED_TRACE(::testing::Message() << "score [" << szScore << "]");
            // The plain run has a report attached as well, so its empty list shows that -w is what
            // turns reporting on.
            const Conversion plain = Convert(options, szScore, "FMR=V1\nPSG1=L8\n");
            ArgV warnOptions = options;
            warnOptions.push_back("-w");
            const Conversion warned = Convert(warnOptions, szScore, "FMR=V1\nPSG1=L8\n");
            EXPECT_EQ(warned.strMsd, plain.strMsd);
            EXPECT_EQ(warned.strConsole, plain.strConsole);
            // A score may fail, such as the one with x in front of [A]; it must then fail the same
            // way with -w.
            EXPECT_EQ(warned.nStatus, plain.nStatus);
            EXPECT_EQ(plain.strErrors, "");
            EXPECT_TRUE(plain.diagnostics.empty());
            EXPECT_NE(warned.strErrors.find("quillbeat: "), std::string::npos);
        }
    }
}

// A score whose diagnostics are many, in sections many and few, big and
// small, with reserved sections and headers that are told of between them.
std::string ManySectionsScore() {
    // Each of the 6000 lines that follow gives a volume, a join, a length-dot and an octave: 24000
    // diagnostics in the first section alone, enough for the limit of 20000 tested below.
    std::string strScore = "[A]\n";
    // More diagnostics than a worker renders ahead of their turn.
    for (int n = 0; n < 6000; ++n) strScore += "v20 c3&c3 l4. <<d\n";
    // A header inside a line remark still opens its section, here a reserved one, and is told of
    // itself.
    strScore += "// see [Settings]\nt1\n";
    for (int nSection = 2; nSection <= 40; ++nSection) {
        strScore += nSection % 7 == 0 ? "/* [S" : "[S";
        strScore += std::to_string(nSection) + "]\n";
        // The sections grow from 80 lines to 1600. Every fiftieth line, the first one included,
        // has MML in front of a remark, and the others have a tie that joins nothing.
        for (int n = 0; n < nSection * 40; ++n)
            strScore += n % 50 == 0 ? "cde // x\n" : "c8&d8 o4\n";
        if (nSection % 9 == 0) strScore += "[3MLE EXTENSION]\nv99\n";
    }
    return strScore + "/* open\nv127\n";
}

TEST(Diagnostics, SharedWithTheMessagesOnOneStream) {
    // Rendered as they come, not ahead of their turn on other threads: the
    // stream also takes the messages of the conversion. Both ways give the
    // same diagnostics in the same order.
    const std::string strScore = ManySectionsScore();
    const Conversion separate = Convert({"-w", "-rc"}, strScore);
    // Guards the test itself: with few diagnostics little would be rendered ahead, and the two
    // ways would hardly differ.
    ASSERT_GT(separate.diagnostics.size(), 30000u);
    std::string strMsd;
    std::vector<stDiagnostic> diagnostics;
    MemoryStore files(strScore, &strMsd);
    std::ostringstream both;
    DiagnosticReport report(&both, &diagnostics, false);
    ConversionRequest where;
    where.pFiles = &files;
    where.pDiagnostics = &report;
    EXPECT_EQ(RunProgram({"-w", "-rc", "song.3mle"}, both, &both, where), EXIT_STATUS_OK);
    // The messages have to come in front of the diagnostics: the shared stream must hold the
    // console text and then the error text.
    EXPECT_EQ(Difference(both.str(), separate.strConsole + separate.strErrors), "");
    EXPECT_EQ(Difference(strMsd, separate.strMsd), "");
    EXPECT_EQ(Difference(Joined(Places(diagnostics)), Joined(Places(separate.diagnostics))), "");
}

TEST(Diagnostics, KeptRecordsAreTheFirstOnesWithoutTheirSourceLinesOrTexts) {
    // Rendered ahead of their turn in parts, the first records kept are still
    // the first ones told, and the text written is the same.
    const std::string strScore = ManySectionsScore();
    const Conversion all = Convert({"-w"}, strScore);
    // The limits keep nothing, one record, or part of the big first section. Each has to stay
    // within the size of all.diagnostics, or the copy of its first records would run past the end.
    for (const std::size_t nLimit :
         {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{20000}}) {
        std::string strMsd;
        std::vector<stDiagnostic> diagnostics;
        MemoryStore files(strScore, &strMsd);
        // Some without their texts too.
        const bool bTexts = nLimit != 1 && nLimit != 5000;
        std::ostringstream console;
        std::ostringstream errors;
        DiagnosticReport report(&errors, &diagnostics, true, stKeptRecords{nLimit, false, bTexts});
        ConversionRequest where;
        where.pFiles = &files;
        where.pDiagnostics = &report;
        EXPECT_EQ(RunProgram({"-w", "song.3mle"}, console, &errors, where), EXIT_STATUS_OK);
        // The limit is on the records only: the stream still gets the full text and summary.
        EXPECT_EQ(Difference(errors.str(), all.strErrors), "");
        ASSERT_EQ(diagnostics.size(), nLimit);
        const std::vector<stDiagnostic> first(
            all.diagnostics.begin(), all.diagnostics.begin() + static_cast<std::ptrdiff_t>(nLimit));
        EXPECT_EQ(Difference(Joined(Places(diagnostics)), Joined(Places(first))), "");
        for (std::size_t n = 0; n < diagnostics.size(); ++n) {
            ASSERT_EQ(diagnostics[n].strSourceLine, "");
            ASSERT_EQ(diagnostics[n].strText, bTexts ? first[n].strText : "");
            ASSERT_EQ(diagnostics[n].strFile, first[n].strFile);
            ASSERT_EQ(diagnostics[n].kind, first[n].kind);
            ASSERT_EQ(diagnostics[n].bError, first[n].bError);
            ASSERT_EQ(diagnostics[n].nLength, first[n].nLength);
        }
    }
    ASSERT_GT(all.diagnostics.size(), 20000u);
    EXPECT_NE(all.diagnostics.front().strSourceLine, "");
}

TEST(Diagnostics, ReadErrorKeepsWhatWasToldBeforeIt) {
    // The sections before the error are told of, and the header of the one
    // it cuts short; nothing of that section's lines, read or not.
    std::string strScore = ManySectionsScore();
    strScore += "[Cut]\nv20\n";
    // The score ends in a newline, so the count is the number of its last line, the v20; [Cut] is
    // the line before.
    const std::size_t nCutLine =
        static_cast<std::size_t>(std::count(strScore.begin(), strScore.end(), '\n')) - 1;
    std::vector<std::vector<std::string>> told;
    for (const bool bAhead : {true, false}) {
        std::ostringstream console;
        std::ostringstream errors;
        std::vector<stDiagnostic> diagnostics;
        std::string strMsd;
        {
            DiagnosticReport report(&errors, &diagnostics, bAhead);
            ThreeML conv("song.3mle", "song.msd", console);
            // Keeps the console to the error message, which is compared whole below.
            conv.SetVerbose(false);
            conv.ReportTo(&report);
            conv.UseStreams(std::make_unique<FailingSource>(strScore),
                            std::make_unique<MemorySink>(strMsd));
            ASSERT_TRUE(conv.Open());
            EXPECT_FALSE(conv.Run());
            // RunProgram is not used here, so the report has to be finished by hand before its
            // text and records are read.
            report.Finish();
        }
        EXPECT_EQ(console.str(), "MML.Compile() - Error to read MML input file [song.3mle]");
        told.push_back(Places(diagnostics));
        ASSERT_GE(told.back().size(), 2u);
        // [Cut] is past the 17 channel sections that are played, so its header is told of as
        // unplayed, and its v20 is not told of. The report before it is for the v127 that ends
        // ManySectionsScore, on the line just above.
        EXPECT_EQ(told.back().back(), std::to_string(nCutLine) + ":1 unplayed");
        EXPECT_EQ(told.back()[told.back().size() - 2], std::to_string(nCutLine - 1) + ":1 volume");
    }
    EXPECT_EQ(Difference(Joined(told[0]), Joined(told[1])), "");
}

TEST(Diagnostics, HelpAndArgumentErrorsReportNothing) {
    // -of has no value here, which is the argument error. Not even the summary is written in
    // either run.
    for (const ArgV& args : {ArgV{"-w", "-h"}, ArgV{"-w", "-of"}}) {
        std::ostringstream console;
        std::ostringstream errors;
        RunProgram(args, console, &errors);
        EXPECT_EQ(errors.str(), "");
    }
}

}  // namespace

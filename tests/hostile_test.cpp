// Hostile and oversized inputs: odd bytes, huge lines, huge numbers of
// sections, long runs of filter markers and huge custom MML files convert
// without a crash and with the expected result.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "conversion/memorystore.h"
#include "frontend/driver.h"

namespace {

// The status starts at -1, so a result that was never filled in can't pass for the 0 the tests
// expect.
struct Conversion {
    int nStatus = -1;
    std::string strMsd;
};

// The whole run stays in memory: the store serves the score and writes the MSD file through a
// pointer into `run`, which is declared first so that it outlives the store. A null `pCustomFile`
// means no custom MML file is held. Console text is dropped.
Conversion Convert(const ArgV& args, const std::string& strScore,
                   const std::string* pCustomFile = nullptr) {
    Conversion run;
    MemoryStore files(strScore, &run.strMsd);
    if (pCustomFile != nullptr) files.HoldCustomMML(*pCustomFile);
    ConversionRequest where;
    where.pFiles = &files;
    std::ostringstream console;
    run.nStatus = RunProgram(args, console, nullptr, where);
    return run;
}

// The value of the content line `strKey` ("CH1") of an MSD file.
std::string Content(const std::string& strMsd, const std::string& strKey) {
    // The leading line break ties the key to the start of a line and the "=" keeps "CH1" from
    // matching "CH10". The very first line of a file has no break before it, so its key comes back
    // as "<missing>".
    const std::string strStart = "\r\n" + strKey + "=";
    const std::string::size_type nStart = strMsd.find(strStart);
    if (nStart == std::string::npos) return "<missing>";
    const std::string::size_type nValue = nStart + strStart.size();
    return strMsd.substr(nValue, strMsd.find("\r\n", nValue) - nValue);
}

TEST(HostileInput, EmptyAndEndMarkerOnlyScoresGiveTheEmptyFile) {
    const Conversion empty = Convert({"-rc", "s"}, "");
    const Conversion marker = Convert({"-rc", "s"}, "\x1a");
    EXPECT_EQ(empty.nStatus, 0);
    EXPECT_EQ(marker.nStatus, 0);
    EXPECT_EQ(empty.strMsd, marker.strMsd);
    // These are the last 12 bytes: an SCC5 line without channels, the empty line and the byte 26.
    EXPECT_EQ(empty.strMsd.substr(empty.strMsd.size() - 12), "\r\nSCC5=\r\n\r\n\x1a");
}

TEST(HostileInput, NulBytesAreOrdinaryCharacters) {
    // The explicit length of 14 is needed because a plain literal would end at its first NUL. The
    // literal is split before "20" since "\020" would be read as a single octal escape.
    const Conversion run = Convert({"-rc", "s"}, std::string("[A\0]\n\0C\0 V\0"
                                                             "20\n",
                                                             14));
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(Content(run.strMsd, "CH1"), std::string("\0C\0V\0"
                                                      "2",
                                                      6));
}

TEST(HostileInput, OneHugeLineWithoutLineFeed) {
    std::string strScore = "[A]\n";
    const std::size_t nPairs = 8 * 1000 * 1000;
    strScore.reserve(strScore.size() + 2 * nPairs);
    for (std::size_t n = 0; n < nPairs; ++n) strScore += "C4";
    const Conversion run = Convert({"-rc", "s"}, strScore);
    EXPECT_EQ(run.nStatus, 0);
    const std::string strContent = Content(run.strMsd, "CH1");
    EXPECT_EQ(strContent.size(), 2 * nPairs);
    // Offset 4 skips "[A]\n"; the 16,000,000 bytes after it must come through unchanged.
    EXPECT_EQ(strContent, strScore.substr(4));
}

TEST(HostileInput, AMillionSections) {
    std::string strScore;
    for (int n = 0; n < 1000000; ++n) strScore += "[S]\n";
    const Conversion run = Convert({"-rc", "s"}, strScore);
    EXPECT_EQ(run.nStatus, 0);
    // A section without notes still gets a content line, holding "@0".
    EXPECT_EQ(Content(run.strMsd, "CH1"), "@0");
    EXPECT_EQ(Content(run.strMsd, "CH1000000"), "@0");
    EXPECT_EQ(Content(run.strMsd, "CH1000001"), "<missing>");
    // The line break right after CH17 shows that SCC5 lists one section only, however many follow.
    EXPECT_NE(run.strMsd.find("\r\nSCC5=CH17\r\n"), std::string::npos);
}

TEST(HostileInput, LongRunsOfFilterMarkers) {
    const std::size_t nRun = 1000000;
    struct Case {
        char chMarker;
        bool bRemoveInstruments;
        std::string strContent;
    };
    // A run that is filtered out completely leaves "@0", like an empty section. The '@' run
    // appears twice because only "-ri" removes it.
    const Case cases[] = {
        {'&', false, "@0"},
        {'@', true, "@0"},
        {'@', false, std::string(nRun, '@')},
        {'~', false, "~~"},  // the first two stay, every later one takes the next
        {'V', false, std::string(nRun, 'V')},
        {'<', false, "<"},
        {'.', false, std::string(nRun, '.')},
    };
    for (const Case& c : cases) {
        ArgV args = {"-rc", "s"};
        if (c.bRemoveInstruments) args.push_back("-ri");
        const Conversion run = Convert(args, "[A]\n" + std::string(nRun, c.chMarker) + "\n");
        EXPECT_EQ(run.nStatus, 0);
        EXPECT_EQ(Content(run.strMsd, "CH1"), c.strContent) << c.chMarker;
    }
}

TEST(HostileInput, HugeCustomMMLFiles) {
    std::string strDistinct;
    std::string strRepeated;
    for (int n = 0; n < 100000; ++n) {
        strDistinct += "FM1=V" + std::to_string(n) + "\n";
        // 3 and 10 share no factor, so any 30 lines in a row give each PSG channel all ten texts.
        strRepeated += "PSG" + std::to_string(n % 3 + 1) + "=L" + std::to_string(n % 10) + "\n";
    }
    const Conversion distinct = Convert({"-rc", "-acf", "c", "s"}, "[A]\n", &strDistinct);
    EXPECT_EQ(distinct.nStatus, 0);
    // Variables count from 1 and the texts from V0, so the last one, V99999, is C100000.
    EXPECT_EQ(Content(distinct.strMsd, "C100000"), "V99999");
    // FM1 is on the first line of the file, where Content can't find it, hence the direct search.
    const std::string::size_type nFm1 = distinct.strMsd.find("FM1=C1,C2,");
    EXPECT_EQ(nFm1, 0u);
    EXPECT_NE(distinct.strMsd.find("C99999,C100000,CH1\r\n"), std::string::npos);

    const Conversion repeated = Convert({"-rc", "-acf", "c", "s"}, "[A]\n", &strRepeated);
    EXPECT_EQ(repeated.nStatus, 0);
    // Ten texts, ten variables; every PSG channel ends up with all of them.
    EXPECT_EQ(Content(repeated.strMsd, "C10"), "L9");
    EXPECT_EQ(Content(repeated.strMsd, "C11"), "<missing>");
    // PSG2 meets L1, L4, L7 and L0 first, yet its variables are listed by number and once each.
    // The list ends in a comma because the only section went to FM1.
    EXPECT_NE(repeated.strMsd.find("\r\nPSG2=C1,C2,C3,C4,C5,C6,C7,C8,C9,C10,\r\n"),
              std::string::npos);
}

}  // namespace

namespace {

// Verbose mode reads every line through the full line grammar; the quiet mode
// takes a shortcut for plain lines. Both must give the same MSD file.
TEST(HostileInput, PlainLineShortcutMatchesTheFullGrammar) {
    // The fixed seed gives the same 300 scores on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    const char* const kPieces[] = {"c4", "&", " ",    "  ", "v20", "l8.",  "<<", "//", "/*",
                                   "*/", "=", "[",    "]",  "[x]", "\t",   "@1", "~5", "t120",
                                   "\r", "a", "\xe9", "\n", "\n",  "\r\n", "\n", ".",  "B-"};
    for (int nRound = 0; nRound < 300; ++nRound) {
        std::string strScore = "[A]\n";
        const int nPieces = static_cast<int>(rng() % 200);
        // The 27 must equal the number of entries in kPieces: a larger value reads past the array,
        // a smaller one never picks the last pieces. "\n" is listed three times to make line ends
        // more frequent.
        for (int n = 0; n < nPieces; ++n) strScore += kPieces[rng() % 27];
        const Conversion quiet = Convert({"-rc", "-ft", "s"}, strScore);
        const Conversion verbose = Convert({"-rc", "-ft", "-v", "s"}, strScore);
        ASSERT_EQ(quiet.nStatus, verbose.nStatus);
        ASSERT_EQ(quiet.strMsd, verbose.strMsd) << "score [" << strScore << "]";
    }
}

}  // namespace

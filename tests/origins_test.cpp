// The origin of every MSD byte: copied bytes, bytes the filters wrote, the
// custom MML definitions and the bytes the converter writes itself, on the
// one-thread and the worker paths, and the source map written from them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/mapnames.h"
#include "conversion/memorystore.h"
#include "converter/origins/origintable.h"
#include "converter/origins/sourcemapwriter.h"
#include "frontend/diagnosticreport.h"
#include "frontend/driver.h"
#include "util/sha256.h"

namespace {

struct Conversion {
    int nStatus = -1;
    std::string strMsd;
    std::string strMap;
    OriginTable origins;
    std::vector<stDiagnostic> diagnostics;
};

// Without `bTable`, only the map is asked for, and no table is filled.
Conversion Convert(ArgV args, const std::string& strScore,
                   const std::optional<std::string>& strCustom = std::nullopt, bool bTable = true) {
    Conversion run;
    MemoryStore files(strScore, &run.strMsd);
    if (strCustom) files.HoldCustomMML(*strCustom);
    files.KeepMap(&run.strMap);
    args.push_back("song.3mle");
    std::ostringstream console;
    std::ostringstream errors;
    DiagnosticReport report(&errors, &run.diagnostics, true);
    ConversionRequest where;
    where.pFiles = &files;
    where.pDiagnostics = &report;
    if (bTable) where.pOrigins = &run.origins;
    run.nStatus = RunProgram(args, console, &errors, where);
    return run;
}

// The MSD file's lines, without their CR LF.
std::vector<std::string> LinesOf(const std::string& strMsd) {
    std::vector<std::string> lines;
    std::string::size_type nStart = 0;
    for (;;) {
        const std::string::size_type nEnd = strMsd.find("\r\n", nStart);
        if (nEnd == std::string::npos) {
            lines.push_back(strMsd.substr(nStart));
            return lines;
        }
        lines.push_back(strMsd.substr(nStart, nEnd - nStart));
        nStart = nEnd + 2;
    }
}

// One origin as the tables below write it: "LINE:COL" in the score, "fLINE:COL"
// in the custom MML file, "aLINE:COL" in the -ac text, "-" for none.
std::string Describe(const std::optional<stOrigin>& origin) {
    if (!origin) return "-";
    const char* szSource = origin->source == ORIGIN_SOURCE_CUSTOM_FILE    ? "f"
                           : origin->source == ORIGIN_SOURCE_COMMAND_LINE ? "a"
                                                                          : "";
    return szSource + std::to_string(origin->nLine) + ":" + std::to_string(origin->nColumn);
}

// The origins of every byte of the first MSD line that starts with `strStart`,
// and of the byte just past its end, which is the line end's.
std::string OriginsOfLine(const Conversion& run, const std::string& strStart) {
    const std::vector<std::string> lines = LinesOf(run.strMsd);
    for (std::size_t nLine = 0; nLine < lines.size(); ++nLine) {
        if (lines[nLine].rfind(strStart, 0) != 0) continue;
        std::string strOrigins;
        for (std::size_t nColumn = 1; nColumn <= lines[nLine].size() + 1; ++nColumn) {
            if (!strOrigins.empty()) strOrigins += ' ';
            strOrigins += Describe(run.origins.At(nLine + 1, nColumn));
        }
        return strOrigins;
    }
    return "<no line " + strStart + ">";
}

struct ContentCase {
    const char* szName;
    ArgV args;
    const char* szMML;      // after "[A]\n": its first line is line 2
    const char* szLine;     // the content line written
    const char* szOrigins;  // of "CH1=", each content byte and the line end
};

class ContentOrigins : public ::testing::TestWithParam<ContentCase> {};

const ContentCase kContentCases[] = {
    {"SpacesAndLines", {}, "c d\n  e", "CH1=CDE", "- - - - 2:1 2:3 3:3 -"},
    {"CrLfAndKey", {}, "x = c\r\nd", "CH1=CD", "- - - - 2:5 3:1 -"},
    {"VolumeAbove15", {}, "v20c", "CH1=V15C", "- - - - 2:1 2:1 2:1 2:4 -"},
    {"VolumeOfThreeDigits", {}, "v123c", "CH1=V15C", "- - - - 2:1 2:1 2:1 2:5 -"},
    {"VolumeThatLosesADigit", {}, "v015c", "CH1=V01C", "- - - - 2:1 2:2 2:3 2:5 -"},
    {"JoinNotAsLong", {}, "d3&d3", "CH1=D1", "- - - - 2:1 2:3 -"},
    {"JoinAsLong", {}, "e4 & e4e", "CH1=E2E", "- - - - 2:1 2:4 2:8 -"},
    {"TieDropped", {}, "c&d", "CH1=CD", "- - - - 2:1 2:3 -"},
    {"LengthDot", {}, "l4.c", "CH1=L4C", "- - - - 2:1 2:2 2:4 -"},
    {"OctaveRun", {}, "<<<c", "CH1=<C", "- - - - 2:3 2:4 -"},
    {"Tilde", {}, "cd~5e", "CH1=CDE", "- - - - 2:1 2:2 2:5 -"},
    {"TildeTooEarly", {}, "c~5d", "CH1=C~5D", "- - - - 2:1 2:2 2:3 2:4 -"},
    {"InstrumentRemoved", {"-ri"}, "@12c @d", "CH1=C", "- - - - 2:4 -"},
    {"InstrumentKept", {}, "@12c", "CH1=@12C", "- - - - 2:1 2:2 2:3 2:4 -"},
    {"RemarkDropsItsLine", {}, "c // d\ne", "CH1=E", "- - - - 3:1 -"},
    {"BlockRemarkOnItsLine", {}, "a /* b */ c", "CH1=AC", "- - - - 2:1 2:11 -"},
    {"EmptySection", {}, "// nothing", "CH1=@0", "- - - - - - -"},
};

TEST_P(ContentOrigins, EveryByteOfTheContentLine) {
    const ContentCase& test = GetParam();
    const Conversion run = Convert(test.args, std::string("[A]\n") + test.szMML + "\n");
    ASSERT_EQ(run.nStatus, EXIT_STATUS_OK);
    const std::vector<std::string> lines = LinesOf(run.strMsd);
    ASSERT_NE(std::find(lines.begin(), lines.end(), test.szLine), lines.end()) << run.strMsd;
    EXPECT_EQ(OriginsOfLine(run, "CH1="), test.szOrigins);
}

INSTANTIATE_TEST_SUITE_P(Origins, ContentOrigins, ::testing::ValuesIn(kContentCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.szName); });

TEST(Origins, CustomMMLDefinitions) {
    // The tempo runs over a line end; the file's line keeps its space.
    const Conversion run = Convert({"-ft", "-ac", "v12", "-acf", "custom.txt"}, "[A]\nc t1\n20 d\n",
                                   std::string("x\nFM1= L16\nPSG1=v12\n"));
    ASSERT_EQ(run.nStatus, EXIT_STATUS_OK);
    EXPECT_EQ(OriginsOfLine(run, "C1="), "- - - a1:1 a1:2 a1:3 -");
    EXPECT_EQ(OriginsOfLine(run, "C2="), "- - - f2:5 f2:6 f2:7 f2:8 -");
    // PSG1's text is the -ac text upper-cased: a variable of its own.
    EXPECT_EQ(OriginsOfLine(run, "C3="), "- - - f3:6 f3:7 f3:8 -");
    EXPECT_EQ(OriginsOfLine(run, "C4="), "- - - 2:3 2:4 3:1 3:2 -");
    EXPECT_EQ(OriginsOfLine(run, "CH1="), "- - - - 2:1 2:3 2:4 3:1 3:2 3:4 -");
}

TEST(Origins, TheConverterWritesEveryOtherByte) {
    const Conversion run = Convert({"-ac", "v12"}, "[Settings]\nx=1\n[A]\nc\n[B]\n");
    ASSERT_EQ(run.nStatus, EXIT_STATUS_OK);
    const std::vector<std::string> lines = LinesOf(run.strMsd);
    std::size_t nMapped = 0;
    for (std::size_t nLine = 0; nLine < lines.size(); ++nLine) {
        const bool bMapped = lines[nLine] == "C1=v12" || lines[nLine] == "CH1=C";
        for (std::size_t nColumn = 1; nColumn <= lines[nLine].size() + 1; ++nColumn) {
            const bool bHasOrigin = run.origins.At(nLine + 1, nColumn).has_value();
            EXPECT_EQ(bHasOrigin, bMapped && nColumn > lines[nLine].find('=') + 1 &&
                                      nColumn <= lines[nLine].size())
                << "line " << nLine + 1 << " column " << nColumn << ": " << lines[nLine];
            nMapped += bHasOrigin;
        }
    }
    EXPECT_EQ(nMapped, 4u);
}

TEST(Origins, SectionsWrittenBeforeAndAfterTheHeader) {
    // The header waits for seventeen sections, and with -ft for the tempo
    // in section 19: the sections before are kept, the later written at once.
    std::string strScore;
    for (int nSection = 1; nSection <= 21; ++nSection) {
        strScore += "[S" + std::to_string(nSection) + "]\n";
        strScore += nSection == 19 ? "  t90 c\n" : "  c" + std::to_string(nSection) + "\n";
    }
    for (const ArgV& args : {ArgV{}, ArgV{"-ft"}, ArgV{"-w"}}) {
        const Conversion run = Convert(args, strScore);
        ASSERT_EQ(run.nStatus, EXIT_STATUS_OK);
        for (int nSection : {1, 9, 17, 18, 19, 21}) {
            const std::string strLine = std::to_string(2 * nSection);
            const std::string strKey = "CH" + std::to_string(nSection) + "=";
            std::string strExpected = "-";
            for (std::size_t n = 1; n < strKey.size(); ++n) strExpected += " -";
            const int nBytes = nSection == 19 ? 4 : nSection < 10 ? 2 : 3;
            for (int nByte = 0; nByte < nBytes; ++nByte) {
                const int nColumn = nSection == 19 && nByte == 3 ? 7 : 3 + nByte;
                strExpected += " " + strLine + ":" + std::to_string(nColumn);
            }
            EXPECT_EQ(OriginsOfLine(run, strKey), strExpected + " -") << args.size();
        }
        if (args == ArgV{"-ft"}) {
            EXPECT_EQ(OriginsOfLine(run, "C1="), "- - - 38:3 38:4 38:5 -");
        }
    }
}

TEST(Origins, AFailedConversionLeavesTheTableAndTheMap) {
    Conversion run;
    run.origins.Map(stOriginRun{1, 1, 1, ORIGIN_SOURCE_SCORE, 7, 7});
    run.strMap = "old map";
    const std::string strScore = "c\n[A]\nd\n";
    MemoryStore files(strScore, &run.strMsd);
    files.KeepMap(&run.strMap);
    ConversionRequest where;
    where.pFiles = &files;
    where.pOrigins = &run.origins;
    std::ostringstream console;
    EXPECT_EQ(RunProgram({"-map", "song.3mle"}, console, nullptr, where), EXIT_STATUS_FAILED);
    ASSERT_EQ(run.origins.Runs().size(), 1u);
    EXPECT_EQ(run.origins.Runs()[0].nLine, 7);
    EXPECT_EQ(run.strMap, "old map");
    EXPECT_EQ(run.strMsd, "");

    // A custom MML file that cannot be opened fails the conversion, but the
    // MSD file is written: its map and origins are too.
    const Conversion written = Convert({"-map", "-acf", "missing.txt"}, "[A]\nc\n");
    EXPECT_EQ(written.nStatus, EXIT_STATUS_FAILED);
    EXPECT_NE(written.strMsd.find("CH1=C\r\n"), std::string::npos);
    EXPECT_EQ(OriginsOfLine(written, "CH1="), "- - - - 2:1 -");
    EXPECT_EQ(written.strMap.rfind("{\"version\":3,", 0), 0u);
}

// A score with every kind of change, long enough to be filed on worker
// threads in many batches.
std::string ScoreForWorkers() {
    static const char* const kPieces[] = {
        "c",   "d4", "e8.",   "l8.",   "v20", "v7",          "v123",
        "@12", "@c", "c4&c4", "d3&d3", "a&b", "<<<",         ">",
        "~5",  "~",  "t120",  "  ",    "r",   "e // remark", "f /* block */ g",
        "x=a",
    };
    std::mt19937 random(18);
    std::string strScore;
    for (int nSection = 0; nSection < 60; ++nSection) {
        strScore += "[Part " + std::to_string(nSection) + "]\r\n";
        for (int nLine = 0; nLine < 400; ++nLine) {
            for (int nPiece = 0; nPiece < 12; ++nPiece) {
                strScore += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
                if (random() % 2 == 0) strScore += ' ';
            }
            strScore += nLine % 2 == 0 ? "\r\n" : "\n";
        }
    }
    return strScore;
}

TEST(Origins, EveryContentByteComesFromItsLetterInOrder) {
    const std::string strScore = ScoreForWorkers();
    ASSERT_GT(strScore.size(), 1u << 20);
    std::vector<std::string> scoreLines;
    {
        std::istringstream in(strScore);
        for (std::string strLine; std::getline(in, strLine);) {
            if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
            scoreLines.push_back(strLine);
        }
    }
    std::string strPlain;
    {
        MemoryStore files(strScore, &strPlain);
        ConversionRequest where;
        where.pFiles = &files;
        std::ostringstream console;
        ASSERT_EQ(RunProgram({"-ri", "-ft", "song.3mle"}, console, nullptr, where), EXIT_STATUS_OK);
    }
    // The range of every diagnostic: from its column over its length, or to
    // the end of its line.
    const Conversion warned = Convert({"-ri", "-ft", "-w"}, strScore);
    std::map<long, std::vector<std::pair<std::size_t, std::size_t>>> ranges;
    for (const stDiagnostic& diagnostic : warned.diagnostics) {
        if (diagnostic.nLine < 1) continue;
        const std::size_t nFirst = static_cast<std::size_t>(diagnostic.nColumn);
        const std::size_t nLast = diagnostic.nLength > 0
                                      ? nFirst + static_cast<std::size_t>(diagnostic.nLength) - 1
                                      : scoreLines[diagnostic.nLine - 1].size();
        ranges[diagnostic.nLine].emplace_back(nFirst, nLast);
    }
    ASSERT_GT(ranges.size(), 1000u);
    {
        // Asking for origins changes no diagnostic.
        std::string strMsd;
        std::vector<stDiagnostic> diagnostics;
        MemoryStore files(strScore, &strMsd);
        std::ostringstream console;
        std::ostringstream errors;
        DiagnosticReport report(&errors, &diagnostics, true);
        ConversionRequest where;
        where.pFiles = &files;
        where.pDiagnostics = &report;
        ASSERT_EQ(RunProgram({"-ri", "-ft", "-w", "song.3mle"}, console, &errors, where),
                  EXIT_STATUS_OK);
        ASSERT_EQ(diagnostics.size(), warned.diagnostics.size());
        for (std::size_t n = 0; n < diagnostics.size(); ++n) {
            const stDiagnostic& plain = diagnostics[n];
            const stDiagnostic& mapped = warned.diagnostics[n];
            ASSERT_EQ(std::tie(plain.nLine, plain.nColumn, plain.nLength, plain.strText),
                      std::tie(mapped.nLine, mapped.nColumn, mapped.nLength, mapped.strText))
                << n;
        }
    }
    for (const ArgV& args : {ArgV{"-ri", "-ft"}, ArgV{"-ri", "-ft", "-w"}}) {
        const Conversion run = Convert(args, strScore);
        ASSERT_EQ(run.nStatus, EXIT_STATUS_OK);
        ASSERT_EQ(run.strMsd, strPlain);
        const std::vector<std::string> lines = LinesOf(run.strMsd);
        std::size_t nChecked = 0;
        std::size_t nFailures = 0;
        for (std::size_t nLine = 0; nLine < lines.size(); ++nLine) {
            if (lines[nLine].rfind("CH", 0) != 0 || lines[nLine].find("=@0") != std::string::npos)
                continue;
            stOrigin last;
            last.nLine = 0;
            for (std::size_t nColumn = lines[nLine].find('=') + 2; nColumn <= lines[nLine].size();
                 ++nColumn) {
                const std::optional<stOrigin> origin = run.origins.At(nLine + 1, nColumn);
                ++nChecked;
                if (!origin || origin->nLine < 1 ||
                    static_cast<std::size_t>(origin->nLine) > scoreLines.size()) {
                    ++nFailures;
                    continue;
                }
                const std::string& strSource = scoreLines[origin->nLine - 1];
                const char chMsd = lines[nLine][nColumn - 1];
                const char chScore =
                    origin->nColumn <= strSource.size() ? strSource[origin->nColumn - 1] : '\0';
                const bool bSame = std::toupper(static_cast<unsigned char>(chScore)) == chMsd;
                // A byte the chain wrote comes from a place a diagnostic is
                // about, or it is the length of a join of two equal notes that
                // keeps their length, which no diagnostic tells.
                bool bWritten = false;
                for (const auto& range : ranges[origin->nLine]) {
                    bWritten |= range.first <= origin->nColumn && origin->nColumn <= range.second;
                }
                if (!bWritten && chScore == '&' && origin->nColumn >= 3) {
                    const std::string strJoin = strSource.substr(origin->nColumn - 3, 5);
                    bWritten = strJoin.size() == 5 && strJoin[0] == strJoin[3] &&
                               strJoin[1] == strJoin[4] && strJoin[1] % 2 == 0 &&
                               strJoin[1] != '0' && chMsd == '0' + (strJoin[1] - '0') / 2;
                }
                const bool bInOrder =
                    origin->nLine > last.nLine ||
                    (origin->nLine == last.nLine && origin->nColumn >= last.nColumn);
                if (!(bSame || bWritten) || !bInOrder) {
                    if (nFailures < 5) {
                        ADD_FAILURE() << "MSD " << nLine + 1 << ":" << nColumn << " '" << chMsd
                                      << "' from " << Describe(origin) << " '" << chScore << "'";
                    }
                    ++nFailures;
                }
                last = *origin;
            }
        }
        EXPECT_GT(nChecked, 100000u);
        EXPECT_EQ(nFailures, 0u);
    }
}

// The mappings of a source map decoded back into runs of consecutive origins.
std::vector<stOriginRun> DecodeMappings(const std::string& strMappings) {
    static const std::string kBase64 =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<stOriginRun> runs;
    std::size_t nLine = 1;
    long long nValues[4] = {0, 0, 0, 0};
    std::size_t nPos = 0;
    while (nPos < strMappings.size()) {
        if (strMappings[nPos] == ';') {
            ++nLine;
            nValues[0] = 0;
            ++nPos;
            continue;
        }
        if (strMappings[nPos] == ',') {
            ++nPos;
            continue;
        }
        int nField = 0;
        while (nPos < strMappings.size() && strMappings[nPos] != ',' && strMappings[nPos] != ';') {
            long long nVlq = 0;
            int nShift = 0;
            for (bool bMore = true; bMore; nShift += 5) {
                const long long nDigit = static_cast<long long>(kBase64.find(strMappings[nPos++]));
                bMore = (nDigit & 32) != 0;
                nVlq |= (nDigit & 31) << nShift;
            }
            nValues[nField++] += (nVlq & 1) != 0 ? -(nVlq >> 1) : nVlq >> 1;
        }
        stOriginRun run;
        run.nMsdLine = nLine;
        run.nMsdColumn = static_cast<std::size_t>(nValues[0]) + 1;
        run.nLength = nField;  // 1 for a byte without origin, else 4
        run.source = nValues[1] == 1 ? ORIGIN_SOURCE_CUSTOM_FILE : ORIGIN_SOURCE_SCORE;
        run.nLine = static_cast<long>(nValues[2]) + 1;
        run.nColumn = static_cast<std::size_t>(nValues[3]) + 1;
        runs.push_back(run);
    }
    return runs;
}

// Every segment of a map's mappings as "line:column", with "=" and its
// origin when it has one.
std::vector<std::string> DecodedSegments(const std::string& strMappings) {
    std::vector<std::string> decoded;
    for (const stOriginRun& segment : DecodeMappings(strMappings)) {
        std::string strSegment =
            std::to_string(segment.nMsdLine) + ":" + std::to_string(segment.nMsdColumn);
        if (segment.nLength == 4) {
            std::optional<stOrigin> origin =
                stOrigin{segment.source, segment.nLine, segment.nColumn};
            strSegment += "=" + Describe(origin);
        }
        decoded.push_back(strSegment);
    }
    return decoded;
}

// The segments a map of the table's runs holds: every run starts a segment;
// a segment of one field marks where it ends.
std::vector<std::string> SegmentsOfTable(const OriginTable& origins) {
    std::vector<std::string> expected;
    for (const stOriginRun& origin : origins.Runs()) {
        const std::string strPlace = std::to_string(origin.nMsdLine) + ":";
        expected.push_back(strPlace + std::to_string(origin.nMsdColumn) + "=" +
                           Describe(stOrigin{origin.source, origin.nLine, origin.nColumn}));
        expected.push_back(strPlace + std::to_string(origin.nMsdColumn + origin.nLength));
    }
    // Runs that follow one another need no end between them.
    std::vector<std::string> kept;
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const std::string& strEnd = expected[n];
        const bool bFollowed = n + 1 < expected.size() && strEnd.find('=') == std::string::npos &&
                               expected[n + 1].rfind(strEnd + "=", 0) == 0;
        if (!bFollowed) kept.push_back(strEnd);
    }
    return kept;
}

TEST(Origins, TheSourceMapHoldsTheTable) {
    const Conversion run = Convert({"-map", "-ft", "-acf", "custom.txt", "-of", "out/song.msd"},
                                   "[A]\nt150 c\n[B]\n  cd~1e\n", std::string("FM2=L8\n"));
    ASSERT_EQ(run.nStatus, EXIT_STATUS_OK);
    const std::string strHead =
        "{\"version\":3,\"file\":\"song.msd\",\"x_quillbeat_columns\":\"bytes\",\"mappings\":\"";
    // The map ends naming the MSD file's bytes.
    Sha256 msdDigest;
    msdDigest.Update(run.strMsd.data(), run.strMsd.size());
    const std::string strTail =
        "\",\"sources\":[\"../song.3mle\",\"../custom.txt\"],\"names\":[],"
        "\"x_quillbeat_msd_size\":" +
        std::to_string(run.strMsd.size()) + ",\"x_quillbeat_msd_sha256\":\"" +
        msdDigest.FinishHex() + "\"}\n";
    ASSERT_EQ(run.strMap.rfind(strHead, 0), 0u) << run.strMap;
    ASSERT_GT(run.strMap.size(), strHead.size() + strTail.size());
    ASSERT_EQ(run.strMap.substr(run.strMap.size() - strTail.size()), strTail) << run.strMap;
    const std::vector<std::string> decoded = DecodedSegments(
        run.strMap.substr(strHead.size(), run.strMap.size() - strHead.size() - strTail.size()));
    const std::vector<std::string> expected = SegmentsOfTable(run.origins);
    EXPECT_EQ(decoded, expected);
    // L8 from the file, T150 from the score, then T150 C and CD E.
    EXPECT_EQ(run.origins.Runs().size(), 6u) << run.strMsd;
}

TEST(Origins, ALongLineMappedAsItIsFoundGivesTheMapOfEverySpan) {
    // One content line of many spans, some of them written by the filters,
    // across spaces: its spans are prepared in many batches and its segments
    // fill several blocks when only the map is asked for, and are all held
    // when a table is filled too. Both give the same map, and it holds the
    // table.
    static const char* const kPieces[] = {"c4&c4 ", "v20", " d8", "e",     "<<<f ",
                                          "g16.",   "a b", "v9",  "c2&c2", "l8 "};
    std::mt19937 rng(3);
    std::string strLine;
    while (strLine.size() < 1500000) strLine += kPieces[rng() % 10];
    const std::string strScore = "[A]\nt120 " + strLine + "\n[B]\ncde\n";
    const ArgV args = {"-map", "-of", "out/song.msd"};
    const Conversion whole = Convert(args, strScore);
    const Conversion streamed = Convert(args, strScore, std::nullopt, false);
    ASSERT_EQ(whole.nStatus, EXIT_STATUS_OK);
    ASSERT_EQ(streamed.nStatus, EXIT_STATUS_OK);
    EXPECT_EQ(streamed.strMsd, whole.strMsd);
    ASSERT_GT(streamed.strMap.size(), 2u << 20);
    EXPECT_TRUE(streamed.strMap == whole.strMap);
    const std::string strHead = "\"mappings\":\"";
    const std::size_t nStart = streamed.strMap.find(strHead) + strHead.size();
    const std::size_t nEnd = streamed.strMap.find("\",\"sources\"");
    ASSERT_NE(nEnd, std::string::npos);
    const std::vector<std::string> expected = SegmentsOfTable(whole.origins);
    ASSERT_GT(expected.size(), 100000u);
    EXPECT_TRUE(DecodedSegments(streamed.strMap.substr(nStart, nEnd - nStart)) == expected);
}

TEST(Origins, PlainLinesTakenInBlocksGiveWhatLineByLineGives) {
    // Without -v the plain lines of the read buffer are kept at once; -v
    // reads every line through the line grammar, one at a time. The lines
    // that matter to the blocks: CR LF, a carriage return before it, blank
    // and space-only lines, remarks between plain lines, a line longer than
    // the read buffer, byte 26 inside a line and no line end at the end.
    std::string strScore;
    for (int nSection = 0; nSection < 24; ++nSection) {
        strScore += "[S" + std::to_string(nSection) + "]\r\n";
        strScore += "t120 c4 d8&d8\r\n   \n\r\r\n\nv20 l4. <<c\n";
        strScore += "c4&c4 // a remark\n e&e ~5 @12\r\n  /* hidden\ncde */ f\n";
        if (nSection % 6 == 1) {
            for (int nNote = 0; nNote < 20000; ++nNote) strScore += "c4 d ";
            strScore += "\r\n";
        }
        for (int nLine = 0; nLine < 400; ++nLine) strScore += "o4 a8 b8. r4 v16\r\n";
    }
    strScore += "g4 &g4\x1a trailing [X] text\nmore";
    // Sections enough for several batches on the worker threads.
    ASSERT_GT(strScore.size(), std::size_t{1} << 18);
    auto describe = [](const Conversion& run) {
        std::ostringstream text;
        text << run.nStatus << '\n';
        for (const stDiagnostic& diagnostic : run.diagnostics) {
            text << diagnostic.nLine << ':' << diagnostic.nColumn << '+' << diagnostic.nLength
                 << ' ' << diagnostic.kind << ' ' << diagnostic.strText << '\n';
        }
        return text.str();
    };
    for (const bool bInstruments : {false, true}) {
        ArgV args = {"-w", "-map", "-ft"};
        if (bInstruments) args.push_back("-ri");
        const Conversion blocks = Convert(args, strScore);
        args.push_back("-v");
        const Conversion lines = Convert(args, strScore);
        ASSERT_EQ(blocks.nStatus, EXIT_STATUS_OK);
        EXPECT_GT(blocks.diagnostics.size(), 1000u);
        EXPECT_EQ(describe(blocks), describe(lines));
        EXPECT_EQ(blocks.strMsd, lines.strMsd);
        EXPECT_EQ(blocks.strMap, lines.strMap);
    }
}

TEST(Origins, SourceNamesFromTheMapsFolder) {
    // On Windows "\\" separates names too and "C:" starts a path; on POSIX
    // both are bytes of a name.
#ifdef _WIN32
    constexpr bool bWindows = true;
#else
    constexpr bool bWindows = false;
#endif
    struct stCase {
        const char* szMap;
        const char* szSource;
        const char* szPosixName;
        const char* szWindowsName;
    };
    const stCase kCases[] = {
        {"song.3mle.msd.map", "song.3mle", "song.3mle", "song.3mle"},
        {"out/song.msd.map", "song.3mle", "../song.3mle", "../song.3mle"},
        {"a/b/song.msd.map", "a/c/song.3mle", "../c/song.3mle", "../c/song.3mle"},
        {"./a/song.msd.map", "a/song.3mle", "song.3mle", "song.3mle"},
        {"song.msd.map", "scores\\song.3mle", "scores\\song.3mle", "scores/song.3mle"},
        {"out/song.msd.map", "back\\slash.3mle", "../back\\slash.3mle", "../back/slash.3mle"},
        {"out/song.msd.map", "a:b.3mle", "../a:b.3mle", "a:b.3mle"},
        {"/tmp/song.msd.map", "/tmp/in/song.3mle", "in/song.3mle", "in/song.3mle"},
        {"/tmp/song.msd.map", "/home/song.3mle", "/home/song.3mle", "/home/song.3mle"},
        {"/tmp/song.msd.map", "song.3mle", "song.3mle", "song.3mle"},
        {"../out/song.msd.map", "song.3mle", "song.3mle", "song.3mle"},
        {"C:\\out\\song.msd.map", "D:\\song.3mle", "D:\\song.3mle", "D:/song.3mle"},
    };
    for (const stCase& test : kCases) {
        EXPECT_EQ(MapSourceName(test.szMap, test.szSource),
                  bWindows ? test.szWindowsName : test.szPosixName)
            << test.szMap << " " << test.szSource;
    }
    EXPECT_EQ(MapFileField("out/x/song.msd"), "song.msd");
    EXPECT_EQ(MapFileField("song.msd"), "song.msd");
    EXPECT_EQ(MapFileField("out\\song.msd"), bWindows ? "song.msd" : "out\\song.msd");
}

}  // namespace

namespace {

// Lines longer than the read buffer: the first that a section keeps is taken
// over from the reader, a later one copied. Both give the plain path's bytes,
// and their diagnostics and origins the places in the score.
TEST(Origins, LinesLongerThanTheReadBuffer) {
    std::string strLong;
    for (int n = 0; n < 50000; ++n) strLong += "c4 ";  // 150000 bytes
    const std::string strScore =
        "[A]\r\n" + strLong + "v20\r\nd\r\n[B]\r\ne\r\n" + strLong + "v20\r\n";
    const Conversion careful = Convert({"-w", "-map"}, strScore);
    ASSERT_EQ(careful.nStatus, EXIT_STATUS_OK);

    std::string strPlain;
    MemoryStore files(strScore, &strPlain);
    ConversionRequest where;
    where.pFiles = &files;
    std::ostringstream console;
    ASSERT_EQ(RunProgram({"song.3mle"}, console, nullptr, where), EXIT_STATUS_OK);
    EXPECT_EQ(careful.strMsd, strPlain);

    ASSERT_EQ(careful.diagnostics.size(), 2u);
    EXPECT_EQ(careful.diagnostics[0].nLine, 2);
    EXPECT_EQ(careful.diagnostics[0].nColumn, 150001);
    EXPECT_EQ(careful.diagnostics[1].nLine, 6);
    EXPECT_EQ(careful.diagnostics[1].nColumn, 150001);

    const std::vector<std::string> lines = LinesOf(careful.strMsd);
    const auto itFirst = std::find_if(lines.begin(), lines.end(), [](const std::string& strLine) {
        return strLine.rfind("CH1=", 0) == 0;
    });
    ASSERT_NE(itFirst, lines.end());
    const std::size_t nFirst = static_cast<std::size_t>(itFirst - lines.begin()) + 1;
    // CH1=, 50000 times C4, V15, then the D of the line after.
    const struct {
        std::size_t nMsdLine;
        std::size_t nMsdColumn;
        long nLine;
        std::size_t nColumn;
    } places[] = {
        {nFirst, 5, 2, 1},                                      // the first C
        {nFirst, 4 + 2 * 49999 + 1, 2, 3 * 49999 + 1},          // the last C
        {nFirst, 4 + 100000 + 3 + 1, 3, 1},                     // the D
        {nFirst + 1, 4 + 1 + 2 * 49999 + 1, 6, 3 * 49999 + 1},  // CH2's last C
    };
    for (const auto& place : places) {
        const std::optional<stOrigin> origin = careful.origins.At(place.nMsdLine, place.nMsdColumn);
        ASSERT_TRUE(origin.has_value()) << place.nMsdColumn;
        EXPECT_EQ(origin->nLine, place.nLine) << place.nMsdColumn;
        EXPECT_EQ(origin->nColumn, place.nColumn) << place.nMsdColumn;
    }
}

}  // namespace

// The plain path past its first sections: channel sections filtered on worker
// threads in batches and filed in the order of the file. A long score goes
// through it with batches of every size, from one section each to none at all,
// and must give the bytes, messages and status of the same path filing every
// section on its own thread, and the MSD file of the careful path.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "converter/careful/quietsink.h"
#include "tests/failingsource.h"
#include "tests/threeml_access.h"

namespace {

using A = ThreeMLTestAccess;

constexpr std::size_t kInline = std::numeric_limits<std::size_t>::max();
// One section a batch (each section holds MML), a few sections a batch, the
// size the converter uses, and every section in batches from the first.
constexpr std::size_t kBatchSizes[] = {1, 3000, 64 * 1024, 0};

// A score of many channel sections of about a kilobyte each, over lines of
// every kind the plain path reads (plain MML, key and value, remarks, blank
// lines, lower case), with what the filters change (joins, length dots, octave
// runs, volumes, instruments; a tilde in every seventh section), empty
// sections, and the reserved sections among them. The only tempo is in
// section `nTempoAt` (none for -1).
std::string LongScore(int nSections, int nTempoAt) {
    std::string strScore = "[Settings]\nTitle=long\n";
    for (int n = 0; n < nSections; ++n) {
        if (n % 40 == 25) strScore += "[3MLE EXTENSION]\nkey = value\n";
        if (n % 60 == 59) strScore += "[Settings]\nmore = 1\n";
        strScore += "[Part " + std::to_string(n) + "]\n";
        if (n % 23 == 11) continue;
        if (n == nTempoAt) strScore += "t" + std::to_string(90 + n % 60) + "\n";
        for (int nLine = 0; nLine < 8 + n % 5; ++nLine) {
            const int nKey = n * 31 + nLine;
            switch (nLine % 4) {
                case 0:
                    strScore += "  c8&c8 d4.&d8 l8. e<<<f v" + std::to_string(nKey % 220) +
                                " g16&g16 @" + std::to_string(nKey % 300) + " a b>c\n";
                    break;
                case 1:
                    strScore += "MML = O4 V9 L16 C D E F G A B <C D E " +
                                std::string(n % 7 == 3 ? "~12 " : "") + "R8 Q4\n";
                    break;
                case 2:
                    strScore += "  /* hidden v200 */ C4 V15 E4 & E8 // and more\n";
                    strScore += "\n";
                    break;
                default:
                    strScore += "v0" + std::to_string(nKey % 10) + " c2.&c4 l12. >>> v-3 v+20\n";
                    break;
            }
        }
    }
    return strScore;
}

struct stOptions {
    const char* szName;
    bool bFindTempo;
    bool bRemoveInstruments;
    bool bRemarks;
};

struct stOutcome {
    bool bRun = false;
    bool bClosed = false;
    std::string strMsd;
    std::string strConsole;
};

void Configure(ThreeML& conv, const stOptions& options, std::size_t nBatchBytes) {
    conv.SetVerbose(false);
    conv.SetFindTempo(options.bFindTempo);
    conv.SetRemoveInstruments(options.bRemoveInstruments);
    conv.SetRemarks(options.bRemarks);
    A::SetPlainBatchBytes(conv, nBatchBytes);
}

stOutcome Convert(std::unique_ptr<ByteSource> pSource, const stOptions& options,
                  std::size_t nBatchBytes, bool bDiscardable = true, bool bCareful = false) {
    stOutcome outcome;
    outcome.strMsd = "old";
    std::ostringstream console;
    QuietSink quiet;
    {
        ThreeML conv("long.3mle", "long.msd", console);
        Configure(conv, options, nBatchBytes);
        if (bCareful) conv.ReportTo(&quiet);
        conv.UseStreams(std::move(pSource),
                        std::make_unique<MemorySink>(outcome.strMsd, bDiscardable));
        EXPECT_TRUE(conv.Open());
        outcome.bRun = conv.Run();
        outcome.bClosed = conv.Close();
    }
    outcome.strConsole = console.str();
    return outcome;
}

stOutcome Convert(const std::string& strScore, const stOptions& options, std::size_t nBatchBytes,
                  bool bDiscardable = true, bool bCareful = false) {
    return Convert(std::make_unique<MemorySource>(strScore), options, nBatchBytes, bDiscardable,
                   bCareful);
}

// The sections the compile stage leaves filed and unwritten, in order, each
// as its key and its tokens' values.
std::vector<std::string> FiledAfterCompile(const std::string& strScore, const stOptions& options,
                                           std::size_t nBatchBytes) {
    std::string strMsd;
    std::ostringstream console;
    ThreeML conv("long.3mle", "long.msd", console);
    Configure(conv, options, nBatchBytes);
    conv.UseStreams(std::make_unique<MemorySource>(strScore), std::make_unique<MemorySink>(strMsd));
    EXPECT_TRUE(conv.Open());
    EXPECT_TRUE(A::Compile(conv));
    std::vector<std::string> filed;
    for (const auto& section : A::CompiledMML(conv)) {
        std::string strEntry = section.first->strKey + ":";
        for (const stToken& token : *section.second) strEntry += token.strValue + "|";
        filed.push_back(std::move(strEntry));
    }
    for (const auto& channel : A::Channels(conv))
        filed.push_back(std::to_string(channel.first) + "=" + channel.second);
    return filed;
}

const stOptions kOptionSets[] = {
    {"plain", false, false, true},
    {"-ft", true, false, true},
    {"-ri", false, true, true},
    {"-ft -ri -rc", true, true, false},
};

TEST(PlainBatches, LongScoresGiveTheBytesOfTheInlinePathAndTheCarefulPath) {
    // The tempo early, late (after many batches) and nowhere.
    for (const int nTempoAt : {2, 650, -1}) {
        const std::string strScore = LongScore(700, nTempoAt);
        ASSERT_GT(strScore.size(), 4 * 64 * 1024u)
            << "several batches of the size the converter uses";
        for (const stOptions& options : kOptionSets) {
            SCOPED_TRACE(std::string(options.szName) + ", tempo in section " +
                         std::to_string(nTempoAt));
            const stOutcome inlined = Convert(strScore, options, kInline);
            ASSERT_TRUE(inlined.bRun);
            ASSERT_TRUE(inlined.bClosed);
            ASSERT_NE(inlined.strMsd, "old");
            // A tempo found becomes a custom MML variable that every channel
            // but FMR plays.
            EXPECT_EQ(inlined.strMsd.find("FM1=C1,CH1\r") != std::string::npos,
                      options.bFindTempo && nTempoAt >= 0);
            for (const std::size_t nBatchBytes : kBatchSizes) {
                SCOPED_TRACE("batches of " + std::to_string(nBatchBytes) + " bytes");
                const stOutcome batched = Convert(strScore, options, nBatchBytes);
                EXPECT_TRUE(batched.bRun);
                EXPECT_TRUE(batched.bClosed);
                EXPECT_EQ(batched.strConsole, inlined.strConsole);
                EXPECT_TRUE(batched.strMsd == inlined.strMsd)
                    << "MSD files differ from byte "
                    << std::mismatch(batched.strMsd.begin(), batched.strMsd.end(),
                                     inlined.strMsd.begin(), inlined.strMsd.end())
                               .first -
                           batched.strMsd.begin();
            }
            // An output that cannot drop what it was given keeps every
            // section to the end, on this thread.
            EXPECT_TRUE(Convert(strScore, options, 0, false).strMsd == inlined.strMsd);
            EXPECT_TRUE(Convert(strScore, options, kInline, true, true).strMsd == inlined.strMsd)
                << "the careful path";
        }
    }
}

TEST(PlainBatches, SectionsAreFiledInTheOrderOfTheFile) {
    // Without a tempo, -ft keeps every section until the end of the score:
    // the reserved ones among the channel sections, which are numbered in
    // their order.
    const std::string strScore = LongScore(200, -1);
    const stOptions findTempo = kOptionSets[1];
    const std::vector<std::string> inlined = FiledAfterCompile(strScore, findTempo, kInline);
    ASSERT_GT(inlined.size(), 200u);
    for (const std::size_t nBatchBytes : kBatchSizes) {
        SCOPED_TRACE("batches of " + std::to_string(nBatchBytes) + " bytes");
        EXPECT_EQ(FiledAfterCompile(strScore, findTempo, nBatchBytes), inlined);
    }
}

TEST(PlainBatches, ReadErrorAfterBatchesFailsAndWritesNothing) {
    // The read fails after many batches were handed over, some of them filed
    // and written: the conversion fails as the inline path does, the output
    // stays as it was, and nothing is left filed.
    const std::string strScore = LongScore(700, 3);
    for (const stOptions& options : kOptionSets) {
        SCOPED_TRACE(options.szName);
        const stOutcome inlined =
            Convert(std::make_unique<FailingSource>(strScore), options, kInline);
        EXPECT_FALSE(inlined.bRun);
        EXPECT_EQ(inlined.strMsd, "old");
        EXPECT_EQ(inlined.strConsole, "MML.Compile() - Error to read MML input file [long.3mle]");
        for (const std::size_t nBatchBytes : kBatchSizes) {
            SCOPED_TRACE("batches of " + std::to_string(nBatchBytes) + " bytes");
            std::string strMsd = "old";
            std::ostringstream console;
            ThreeML conv("long.3mle", "long.msd", console);
            Configure(conv, options, nBatchBytes);
            conv.UseStreams(std::make_unique<FailingSource>(strScore),
                            std::make_unique<MemorySink>(strMsd));
            ASSERT_TRUE(conv.Open());
            EXPECT_FALSE(A::Compile(conv));
            EXPECT_TRUE(A::CompiledMML(conv).empty());
            EXPECT_TRUE(A::Channels(conv).empty());
            EXPECT_TRUE(A::CustomMML(conv).empty());
            EXPECT_TRUE(conv.Close());
            EXPECT_EQ(console.str(), inlined.strConsole);
            EXPECT_EQ(strMsd, "old");
        }
    }
}

}  // namespace

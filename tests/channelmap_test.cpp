// The channel map: every output channel with the section that plays it, as
// the MSD file's channel definition lines name its content key.
#include "service/channelmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/scorecheck.h"
#include "tests/msd_definitions.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF line ends as they are on Windows too. A path that cannot be opened
// gives an empty string, not a failure here.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Checks the map against the definition lines channel by channel, both in file order. The size
// checks are ASSERTs because the loop indexes both lists with the same n; a failed one leaves only
// this helper, and the calling test goes on with its next score.
void ExpectMapOfMsd(const std::string& strScore, const std::string& strMsd,
                    const std::string& strWhat) {
    SCOPED_TRACE(strWhat);
    const stChannelMap map = ScoreChannelMap(strScore);
    const std::vector<stMsdDefinition> definitions = MsdDefinitions(strMsd);
    ASSERT_EQ(map.channels.size(), 18u);
    ASSERT_EQ(definitions.size(), 18u);
    for (std::size_t n = 0; n < definitions.size(); ++n) {
        const stChannelMap::stChannel& channel = map.channels[n];
        EXPECT_EQ(channel.strChannel, definitions[n].strChannel);
        // A negative nSection means that no section plays the channel, which must match a
        // definition with an empty content key. Any other value is an index into map.sections.
        const std::string strKey =
            channel.nSection < 0
                ? ""
                : map.sections[static_cast<std::size_t>(channel.nSection)].strContentKey;
        EXPECT_EQ(strKey, definitions[n].strContentKey) << channel.strChannel;
    }
}

TEST(ChannelMap, EveryExampleAgreesWithItsMsdFile) {
    const fs::path examples = fs::path(QUILLBEAT_SOURCE_DIR) / "examples";
    int nCompared = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".msd") continue;
        fs::path score = entry.path();
        score.replace_extension(".3mle");
        ExpectMapOfMsd(ReadFile(score), ReadFile(entry.path()), score.filename().string());
        ++nCompared;
    }
    // Without this count the test would pass on a folder that holds no .msd file.
    EXPECT_GT(nCompared, 0);
}

TEST(ChannelMap, ScoresOfEveryShapeAgreeWithTheirMsdFile) {
    // One section more than can be played: FMR takes none, so 18 sections meet 17 channels and P18
    // is left over.
    std::string strEighteen = "[Settings]\nTitle=x\n";
    for (int n = 1; n <= 18; ++n) strEighteen += "[P" + std::to_string(n) + "]\nc\n";
    const std::string scores[] = {
        "[A]\nc\n",
        // Sections without MML, a reserved section between channel sections.
        "[A]\n[B]\nd\n[3MLE EXTENSION]\n[C]\n// only a remark\n",
        strEighteen,
    };
    for (const std::string& strScore : scores) {
        const stCheck check = CheckScore(strScore, "song.3mle", {});
        ASSERT_EQ(check.nStatus, 0) << check.strConsole;
        ExpectMapOfMsd(strScore, check.strMsd, strScore);
    }
}

TEST(ChannelMap, NamesWhoPlaysWhatAndWhatIsLeft) {
    std::string strScore = "[Settings]\nTitle=x\n";
    for (int n = 1; n <= 19; ++n) strScore += "[P" + std::to_string(n) + "]\nc\n";
    const stChannelMap map = ScoreChannelMap(strScore);
    // Turns a channel index into the name of its section. FMR at index 6 is skipped, so index 5
    // gives P6, index 6 gives "-" and index 7 gives P7.
    auto sectionOf = [&map](std::size_t nChannel) {
        const int nSection = map.channels[nChannel].nSection;
        return nSection < 0 ? std::string("-")
                            : map.sections[static_cast<std::size_t>(nSection)].strName;
    };
    EXPECT_EQ(map.channels[0].strChannel, "FM1");
    EXPECT_EQ(sectionOf(0), "P1");
    EXPECT_EQ(map.channels[6].strChannel, "FMR");
    EXPECT_EQ(sectionOf(6), "-");
    EXPECT_EQ(sectionOf(7), "P7");
    EXPECT_EQ(map.channels[17].strChannel, "SCC5");
    EXPECT_EQ(sectionOf(17), "P17");
    ASSERT_EQ(map.unplayed.size(), 2u);
    EXPECT_EQ(map.sections[static_cast<std::size_t>(map.unplayed[0])].strName, "P18");
    EXPECT_EQ(map.sections[static_cast<std::size_t>(map.unplayed[1])].strName, "P19");

    // MML before the first header: no section is read, none plays.
    const stChannelMap broken = ScoreChannelMap("c\n[A]\nd\n");
    // Even a score that is not read yields all 18 channels, each with nSection -1, so the list's
    // size does not depend on the score.
    ASSERT_EQ(broken.channels.size(), 18u);
    for (const stChannelMap::stChannel& channel : broken.channels) EXPECT_EQ(channel.nSection, -1);
    EXPECT_TRUE(broken.unplayed.empty());
}

}  // namespace

// The MSD text writer's copy of a text that holds no line feed: its bytes go
// out unchanged, in order with the translated text around them, and the line
// count moves only with the line feeds of the translated text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/textwriter.h"

namespace {

TEST(TextWriterWithoutLineFeeds, KeepsItsPlaceAmongTranslatedTexts) {
    std::mt19937 rng(29);
    const std::string strBytes = " ABC\r\x1a\xff.";
    for (int nRound = 0; nRound < 200; ++nRound) {
        std::string strMsd = "old";
        std::string strExpected;
        std::size_t nFeeds = 0;
        TextWriter out;
        out.Open(std::make_unique<MemorySink>(strMsd));
        const int nWrites = 1 + static_cast<int>(rng() % 8);
        for (int n = 0; n < nWrites; ++n) {
            // Now and then a text longer than the writer's pieces, or than
            // its whole buffer.
            const std::size_t nLength = rng() % 8 == 0 ? 60000 + rng() % 300000 : rng() % 90;
            std::string strText(nLength, ' ');
            for (char& ch : strText) ch = strBytes[rng() % strBytes.size()];
            if (rng() % 2 == 0) {
                out.WriteWithoutLineFeeds(strText);
                strExpected += strText;
            } else {
                strText += '\n';
                out << strText;
                strText.back() = '\r';
                strExpected += strText + '\n';
                ++nFeeds;
            }
            ASSERT_EQ(out.Line(), nFeeds + 1) << "round " << nRound;
        }
        out.Finish();
        ASSERT_TRUE(out.Close());
        ASSERT_EQ(strMsd, strExpected) << "round " << nRound;
    }
}

TEST(TextWriterWithoutLineFeeds, UnfinishedTextLeavesTheOutputAlone) {
    std::string strMsd = "old";
    TextWriter out;
    out.Open(std::make_unique<MemorySink>(strMsd));
    out.WriteWithoutLineFeeds(std::string(300000, 'C'));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(strMsd, "old");
}

}  // namespace

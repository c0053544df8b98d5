// The MSD text writer: every line feed becomes CR LF, nothing else changes,
// and nothing reaches the output unless finished.
#include "util/textwriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string Reference(const std::string& strText) {
    std::string strOut;
    for (const char ch : strText) {
        if (ch == '\n') {
            strOut += "\r\n";
        } else {
            strOut += ch;
        }
    }
    return strOut;
}

TEST(TextWriter, TranslatesLineFeedsOnEveryLength) {
    std::mt19937 rng(13);
    const std::string strBytes = "   ABC\n\r\x1a\xff.";
    for (int nRound = 0; nRound < 300; ++nRound) {
        std::string strMsd = "old";
        std::string strExpected;
        TextWriter out;
        out.Open(std::make_unique<MemorySink>(strMsd));
        const int nWrites = 1 + static_cast<int>(rng() % 6);
        for (int n = 0; n < nWrites; ++n) {
            // Now and then a text longer than the writer's pieces.
            std::string strText(rng() % 8 == 0 ? 70000 + rng() % 70000 : rng() % 90, ' ');
            for (char& ch : strText) ch = strBytes[rng() % strBytes.size()];
            out << strText;
            strExpected += Reference(strText);
        }
        out.Finish();
        ASSERT_TRUE(out.Close());
        ASSERT_EQ(strMsd, strExpected) << "round " << nRound;
    }
}

TEST(TextWriter, UnfinishedTextLeavesTheOutputAlone) {
    std::string strMsd = "old";
    TextWriter out;
    out.Open(std::make_unique<MemorySink>(strMsd));
    out << "new\n";
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(strMsd, "old");
}

}  // namespace

// The plain-line copy against a plain reference: upper case, no spaces, and
// no result for a line holding one of the bytes of the full line grammar.
#include "converter/plainline.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(PlainLine, MatchesTheReferenceOnEveryLength) {
    std::mt19937 rng(3);
    const std::string strBytes = "  abcxyzABCXYZ0123456789&.<>~@+-#\t\r\x80\xe9\xff";
    for (int nRound = 0; nRound < 5000; ++nRound) {
        std::string strLine(rng() % 100, ' ');
        for (char& ch : strLine) ch = strBytes[rng() % strBytes.size()];
        if (rng() % 4 == 0 && !strLine.empty()) strLine[rng() % strLine.size()] = "[]/="[rng() % 4];

        bool bSpecial = false;
        std::string strExpected;
        for (const char ch : strLine) {
            if (ch == '[' || ch == ']' || ch == '/' || ch == '=') bSpecial = true;
            if (ch == ' ') continue;
            strExpected += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
        }
        std::string strOut(strLine.size() + 16, '?');
        const char* pEnd = CopyPlainLine(strLine.data(), strLine.size(), &strOut[0]);
        if (bSpecial) {
            EXPECT_EQ(pEnd, nullptr) << "line [" << strLine << "]";
            continue;
        }
        ASSERT_NE(pEnd, nullptr) << "line [" << strLine << "]";
        const char* pStart = strOut.data();
        EXPECT_EQ(std::string(pStart, pEnd), strExpected) << "line [" << strLine << "]";
    }
}

}  // namespace

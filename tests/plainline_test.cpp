// The plain-line shortcuts against plain references on random text of every
// short length: the marker search, the upper-cased copy without spaces, and
// the copy of whole lines, which must give what copying each line would.
#include "converter/plainline.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string RandomText(std::mt19937& rng, const std::string& strBytes) {
    std::string strText(rng() % 100, ' ');
    for (char& ch : strText) ch = strBytes[rng() % strBytes.size()];
    return strText;
}

std::string UpperWithoutSpaces(const std::string& strText) {
    std::string strExpected;
    for (const char ch : strText) {
        if (ch == ' ') continue;
        strExpected += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    return strExpected;
}

const std::string kBytes = "  abcxyzABCXYZ0123456789&.<>~@+-#\t\x80\xe9\xff";

TEST(PlainLine, FindsTheFirstMarker) {
    std::mt19937 rng(3);
    for (int nRound = 0; nRound < 5000; ++nRound) {
        std::string strText = RandomText(rng, kBytes);
        const int nMarkers = static_cast<int>(rng() % 3);
        for (int n = 0; n < nMarkers && !strText.empty(); ++n) {
            strText[rng() % strText.size()] = "[]/="[rng() % 4];
        }
        const std::size_t nExpected = std::min(strText.find_first_of("[]/="), strText.size());
        EXPECT_EQ(FindLineMarker(strText.data(), strText.size()), nExpected) << strText;
    }
}

TEST(PlainLine, CopiesUpperCasedWithoutSpaces) {
    std::mt19937 rng(4);
    for (int nRound = 0; nRound < 5000; ++nRound) {
        const std::string strText = RandomText(rng, kBytes + "\r\n[]/=");
        std::string strOut(strText.size() + 16, '?');
        const char* pEnd = CopyUpperWithoutSpaces(strText.data(), strText.size(), &strOut[0]);
        EXPECT_EQ(std::string(static_cast<const char*>(strOut.data()), pEnd),
                  UpperWithoutSpaces(strText))
            << strText;
    }
}

TEST(PlainLine, CopiesARunOfLinesAsEachLineInTurn) {
    std::mt19937 rng(5);
    for (int nRound = 0; nRound < 5000; ++nRound) {
        // Lines as the reader gives them: split at line feeds, one carriage
        // return before a line feed dropped, every other one kept.
        const std::string strText = RandomText(rng, kBytes + "\r\r\n\n");
        std::string strExpected;
        std::string::size_type nStart = 0;
        while (nStart <= strText.size()) {
            const std::string::size_type nFeed = strText.find('\n', nStart);
            std::string strLine = strText.substr(nStart, nFeed - nStart);
            if (nFeed == std::string::npos) {
                strExpected += UpperWithoutSpaces(strLine);
                break;
            }
            if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
            strExpected += UpperWithoutSpaces(strLine);
            nStart = nFeed + 1;
        }
        std::string strOut(strText.size() + 16, '?');
        const char* pEnd = CopyPlainLines(strText.data(), strText.size(), &strOut[0]);
        EXPECT_EQ(std::string(static_cast<const char*>(strOut.data()), pEnd), strExpected)
            << strText;
    }
}

}  // namespace

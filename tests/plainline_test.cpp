// The plain-line shortcuts against plain references on random text of every
// short length: the upper-cased copy without spaces, and the copy of the
// leading plain lines, which must give what copying each line would.
#include "converter/plain/plainline.h"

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

TEST(PlainLine, CopiesTheLeadingPlainLinesAsEachLineInTurn) {
    std::mt19937 rng(5);
    for (int nRound = 0; nRound < 20000; ++nRound) {
        // Lines as the reader gives them: split at line feeds, one carriage
        // return before a line feed dropped, every other one kept. The copy
        // stops at the first line holding a marker.
        std::string strText = RandomText(rng, kBytes + "\r\r\n\n");
        if (rng() % 2 == 0) {
            strText += std::string(1, '\n') + RandomText(rng, kBytes + "\r\n") + '\n';
        }
        const int nMarkers = static_cast<int>(rng() % 3);
        for (int n = 0; n < nMarkers && !strText.empty(); ++n) {
            strText[rng() % strText.size()] = "[]/="[rng() % 4];
        }
        std::string strExpected;
        std::size_t nExpectedTaken = 0;
        while (nExpectedTaken < strText.size()) {
            const std::string::size_type nFeed = strText.find('\n', nExpectedTaken);
            const std::string::size_type nEnd =
                nFeed == std::string::npos ? strText.size() : nFeed + 1;
            std::string strLine = strText.substr(nExpectedTaken, nEnd - nExpectedTaken);
            if (strLine.find_first_of("[]/=") != std::string::npos) break;
            if (strLine.back() == '\n') {
                strLine.pop_back();
                if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
            }
            strExpected += UpperWithoutSpaces(strLine);
            nExpectedTaken = nEnd;
        }
        std::string strOut(strText.size() + 16, '?');
        std::size_t nTaken = 0;
        const char* pEnd =
            CopyLeadingPlainLines(strText.data(), strText.size(), &strOut[0], nTaken);
        EXPECT_EQ(std::string(static_cast<const char*>(strOut.data()), pEnd), strExpected)
            << strText;
        EXPECT_EQ(nTaken, nExpectedTaken) << strText;
    }
}

}  // namespace

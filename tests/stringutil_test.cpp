// The byte-string helpers: trimming spaces only, ASCII case, deleting a byte.
#include "util/stringutil.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "util/bytescan.h"

namespace {

// Checks the in-place string helpers and the byte scanner in two ways: small tables of inputs with
// their results, and thousands of random texts compared with a plain loop or with std::string's
// own search. The generators have fixed seeds, so a failing round comes back on the next run. The
// random texts mix in near misses and bytes above 0x7F, and their lengths start at zero.
struct Case {
    std::string strIn;
    std::string strOut;
};

TEST(StringUtil, TrimRemovesOnlyOuterSpaces) {
    const Case cases[] = {
        {"", ""},
        {"    ", ""},
        {"  A  B  ", "A  B"},
        {"CDE \r", "CDE \r"},  // the CR is not blank and shields the space
        {"\tX ", "\tX"},
        {"X", "X"},
    };
    for (const Case& c : cases) {
        std::string str = c.strIn;
        trim(str);
        EXPECT_EQ(str, c.strOut) << "input [" << c.strIn << "]";
    }
}

TEST(StringUtil, CharcaseChangesAsciiLettersOnly) {
    // The bytes above 0x7F stand for non-ASCII text, which must pass through unchanged in both
    // directions.
    std::string str = "t120 o4 c8e8\xe9\x80";
    charcase(str, UPPERCASE);
    EXPECT_EQ(str, "T120 O4 C8E8\xe9\x80");
    str = "[Settings]\xC9";
    charcase(str, LOWERCASE);
    EXPECT_EQ(str, "[settings]\xC9");
}

TEST(StringUtil, RemoveDeletesEveryOccurrence) {
    const Case cases[] = {{" C D  E ", "CDE"}, {"CDE", "CDE"}, {"   ", ""}, {"", ""}};
    for (const Case& c : cases) {
        std::string str = c.strIn;
        remove(str, ' ');
        EXPECT_EQ(str, c.strOut) << "input [" << c.strIn << "]";
    }
}

}  // namespace

namespace {

// Texts of every length up to past two vector blocks, with the character at
// varied places, against the plain one-byte-at-a-time result.
TEST(StringUtil, RemoveMatchesAPlainByteLoopOnLongTexts) {
    std::mt19937 rng(5);
    for (int nRound = 0; nRound < 2000; ++nRound) {
        std::string str(rng() % 80, 'x');
        // Of the 16 values of nPick, 1 to 8 become spaces, so texts range from sparse to half
        // blank. With nDensity 3, picks 0 to 2 give a space and 3 to 15 give the letters D to P.
        const unsigned nDensity = 1 + rng() % 8;
        for (char& ch : str) {
            const unsigned nPick = rng() % 16;
            ch = nPick < nDensity ? ' ' : static_cast<char>('A' + nPick);
        }
        std::string strExpected;
        for (const char ch : str) {
            if (ch != ' ') strExpected += ch;
        }
        std::string strActual = str;
        remove(strActual, ' ');
        ASSERT_EQ(strActual, strExpected) << "input [" << str << "]";
    }
}

TEST(StringUtil, BlankStopsAtTheEndOfTheText) {
    struct BlankCase {
        std::string::size_type nPos;
        std::string::size_type nSpan;
        std::string strOut;
    };
    // The length never changes. From 3 for 9 only positions 3 and 4 exist, so just those two are
    // blanked.
    const BlankCase cases[] = {
        {1, 2, "a  de"},
        {3, 9, "abc  "},  // cut at the end
        {5, 3, "abcde"},  // at the end: nothing to blank
        {0, 0, "abcde"},
    };
    for (const BlankCase& c : cases) {
        std::string str = "abcde";
        Blank(str, c.nPos, c.nSpan);
        EXPECT_EQ(str, c.strOut) << "at " << c.nPos << " for " << c.nSpan;
    }
}

TEST(StringUtil, ByteScanVisitsEveryMatchInOrder) {
    std::mt19937 rng(9);
    for (int nRound = 0; nRound < 2000; ++nRound) {
        std::string str(rng() % 70, '.');
        // Two of the five characters are the one searched for, so matches are often adjacent; \xff
        // is negative where char is signed.
        for (char& ch : str) ch = "&&.C\xff"[rng() % 5];
        std::vector<std::size_t> expected;
        for (std::size_t n = 0; n < str.size(); ++n) {
            if (str[n] == '&') expected.push_back(n);
        }
        std::vector<std::size_t> visited;
        bytescan::ForEach(str, '&', [&](std::size_t nPos) { visited.push_back(nPos); });
        ASSERT_EQ(visited, expected) << "input [" << str << "]";
    }
    // A match that the callback turns into something else is not visited.
    std::string str = "&&&&&&&&&&&&&&&&&&&&";
    std::vector<std::size_t> visited;
    bytescan::ForEach(str, '&', [&](std::size_t nPos) {
        visited.push_back(nPos);
        // Visiting 0 blanks 1, so 2 comes next, and so on up to 18. A scan that collected its
        // matches before calling back would still report 1. The bound keeps the last position from
        // writing past the end.
        if (nPos + 1 < str.size()) str[nPos + 1] = ' ';
    });
    EXPECT_EQ(visited, (std::vector<std::size_t>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18}));
}

TEST(StringUtil, ByteScanFindsTheLastMatch) {
    std::mt19937 rng(11);
    for (int nRound = 0; nRound < 2000; ++nRound) {
        std::string str(rng() % 40, '.');
        // Index 8 is the literal's terminating zero, so texts hold zero bytes too and the search
        // has to go by the length. \x8a is a line feed with the top bit set, which must not count
        // as one.
        for (char& ch : str) ch = "\n....C\xff\x8a"[rng() % 9];
        // A text without a line feed, the empty one included, must give npos as rfind does.
        EXPECT_EQ(bytescan::FindLast(str.data(), str.size(), '\n'), str.rfind('\n'))
            << "input [" << str << "]";
    }
}

}  // namespace

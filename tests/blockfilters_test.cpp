// The block-wise tie, length-dot and octave filters against the plain
// left-to-right walk, on texts long enough for many blocks.
#include "converter/blockfilters.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

bool Letter(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
bool Digit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The walks, written as the rules read: each marker in turn, left to right,
// seeing what the walk has already changed.
void WalkTies(std::string& str) {
    for (std::size_t p = 1; p < str.size(); ++p) {
        if (str[p] == '&' && (Letter(str[p - 1]) || str[p - 1] == '.')) str[p] = ' ';
    }
}

void WalkDots(std::string& str) {
    for (std::size_t p = 2; p < str.size(); ++p) {
        if (str[p] != '.') continue;
        char chNote = str[p - 2];
        if (Digit(chNote)) chNote = p >= 3 ? str[p - 3] : '1';
        if (Letter(chNote) && Digit(str[p - 1]) && (chNote == 'L' || chNote == 'l')) str[p] = ' ';
    }
}

void WalkOctaves(std::string& str) {
    for (std::size_t p = 0; p + 1 < str.size(); ++p) {
        if (str[p] == '<' && str[p + 1] == '<') str[p] = ' ';
    }
}

TEST(BlockFilters, MatchTheLeftToRightWalk) {
    std::mt19937 rng(17);
    const std::string strBytes = "&&..<<<LlC4812 A\xff\x80z";
    for (int nRound = 0; nRound < 3000; ++nRound) {
        std::string str(rng() % 200, ' ');
        for (char& ch : str) ch = strBytes[rng() % strBytes.size()];
        struct Pair {
            void (*block)(std::string&);
            void (*walk)(std::string&);
        };
        for (const Pair& pair : {Pair{DropTiesAfterNotes, WalkTies}, Pair{DropLengthDots, WalkDots},
                                 Pair{ShortenOctaveRuns, WalkOctaves}}) {
            std::string strBlock = str;
            std::string strWalk = str;
            pair.block(strBlock);
            pair.walk(strWalk);
            ASSERT_EQ(strBlock, strWalk) << "input [" << str << "]";
        }
    }
}

}  // namespace

// The block-wise tie, length-dot and octave filters against the plain
// left-to-right walk, on texts long enough for many blocks.
#include "converter/plain/blockfilters.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/bytecompact.h"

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

void WalkJoins(std::string& str) {
    const std::size_t n = str.size();
    for (std::size_t p = 0; p < n; ++p) {
        if (str[p] != '&') continue;
        if (p < 2) {
            str[p] = ' ';
            continue;
        }
        const char a = str[p - 2];
        const char d = str[p - 1];
        const char b = p + 1 < n ? str[p + 1] : '1';
        const char e = p + 2 < n ? str[p + 2] : ' ';
        if (Letter(a) && Digit(d) && Letter(b) && Digit(e) && a == b && d == e) {
            str[p - 1] = d == '1' ? '1' : static_cast<char>('0' + (d - '0') / 2);
            str[p] = str[p + 1] = str[p + 2] = ' ';
        } else {
            str[p] = ' ';
        }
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

TEST(BlockFilters, JoinsDotsAndOctavesInOnePassMatchTheWalks) {
    // Chains of joins (each three bytes after the last, where the walk finds
    // the next one's notes blanked), joins next to length dots and octave
    // runs, at every place of the blocks; with the 32-byte path and without.
    const char* const kPieces[] = {"C1&", "C1", "C2&", "C2", "D8&", "D8",    "&", "L8.", "L",
                                   "8.",  "<",  "<<",  "1",  "C",   "c1&c1", ".", "L12."};
    std::mt19937 rng(23);
    for (const bool bWide : {true, false}) {
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
        bytecompact::AllowAvx2(bWide);
#endif
        for (int nRound = 0; nRound < 4000; ++nRound) {
            std::string str;
            const std::size_t nSize = rng() % 300;
            while (str.size() < nSize) str += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
            std::string strBlock = str;
            std::string strWalk = str;
            CombineTiedNotesAndDropDotsAndOctaves(strBlock);
            WalkJoins(strWalk);
            WalkDots(strWalk);
            WalkOctaves(strWalk);
            ASSERT_EQ(strBlock, strWalk) << "input [" << str << "] wide: " << bWide;
        }
    }
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    bytecompact::AllowAvx2(true);
#endif
}

}  // namespace

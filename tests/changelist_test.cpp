// The packed change list gives back every field of every change, in the
// order added and, merged over the filters' runs, by position.
#include "converter/careful/changelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

stChange Change(std::size_t nPos, DiagnosticKind kind, std::size_t nCount = 0,
                const char* szWritten = "", const char* szBecame = "", std::size_t nSpan = 1) {
    stChange change{};
    change.nPos = nPos;
    change.kind = kind;
    change.nCount = nCount;
    change.nSpan = nSpan;
    std::memcpy(change.szWritten, szWritten, std::min<std::size_t>(std::strlen(szWritten), 7));
    std::memcpy(change.szBecame, szBecame, std::min<std::size_t>(std::strlen(szBecame), 7));
    return change;
}

bool Same(const stChange& a, const stChange& b) {
    return a.nPos == b.nPos && a.kind == b.kind && a.nCount == b.nCount && a.nSpan == b.nSpan &&
           std::memcmp(a.szWritten, b.szWritten, 8) == 0 &&
           std::memcmp(a.szBecame, b.szBecame, 8) == 0;
}

std::string Show(const stChange& change) {
    return std::to_string(change.nPos) + " " + DiagnosticKindName(change.kind) + " " +
           std::to_string(change.nCount) + " " + std::to_string(change.nSpan) + " [" +
           std::string(change.szWritten, 8) + "] [" + std::string(change.szBecame, 8) + "]";
}

TEST(ChangeList, GivesBackEveryFieldInTheOrderAdded) {
    std::vector<stChange> added = {
        Change(0, DIAGNOSTIC_KIND_TIE),
        Change(127, DIAGNOSTIC_KIND_JOIN, 0, "C3&C3", "C1", 3),
        // A span of several bytes, and one of none.
        Change(128, DIAGNOSTIC_KIND_OCTAVE, 300, "", "", 300),
        Change(129, DIAGNOSTIC_KIND_LENGTH_DOT, 0, "", "", 0),
        // Far apart: the distance takes several bytes.
        Change(5000000000ull, DIAGNOSTIC_KIND_INSTRUMENT, 1, "@1234", "", 5),
        // A new run, at the start again.
        Change(0, DIAGNOSTIC_KIND_VOLUME, 1, "V20", "V15", 3),
        Change(3, DIAGNOSTIC_KIND_TILDE, 0, "~12", "", 3),
    };
    // Seven bytes of text, and a zero inside a text with a byte after it.
    stChange full = Change(4, DIAGNOSTIC_KIND_INSTRUMENT, 0, "@\x01\x02\x03\x04\x05\x06");
    full.szWritten[2] = '\0';
    added.push_back(full);

    ChangeList changes;
    EXPECT_TRUE(changes.empty());
    for (const stChange& change : added) changes.push_back(change);
    ASSERT_EQ(changes.size(), added.size());
    std::size_t nIndex = 0;
    for (const stChange& change : changes) {
        ASSERT_LT(nIndex, added.size());
        EXPECT_TRUE(Same(change, added[nIndex])) << Show(change) << " vs " << Show(added[nIndex]);
        ++nIndex;
    }
    EXPECT_EQ(nIndex, added.size());

    changes.clear();
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(changes.begin() == changes.end());
    ChangeList::Merge none(changes);
    stChange change{};
    EXPECT_FALSE(none.Next(change));
}

TEST(ChangeList, MergesTheRunsByPositionEarlierRunsFirst) {
    // Runs of rising positions, as the filters make them, some sharing a
    // position; the merge is a stable sort by position of the order added.
    std::mt19937 rng(5);
    for (int nRound = 0; nRound < 200; ++nRound) {
        std::vector<stChange> added;
        const int nRuns = 1 + static_cast<int>(rng() % 7);
        for (int nRun = 0; nRun < nRuns; ++nRun) {
            std::size_t nPos = rng() % 4;
            const int nSize = static_cast<int>(rng() % 40);
            for (int n = 0; n < nSize; ++n) {
                added.push_back(Change(nPos,
                                       static_cast<DiagnosticKind>(DIAGNOSTIC_KIND_TIE + nRun),
                                       rng() % 3, n % 2 ? "V20" : "", "", rng() % 4));
                nPos += 1 + rng() % 5;
            }
        }
        ChangeList changes;
        for (const stChange& change : added) changes.push_back(change);
        std::vector<stChange> expected = added;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const stChange& a, const stChange& b) { return a.nPos < b.nPos; });
        ChangeList::Merge merge(changes);
        stChange change{};
        for (const stChange& want : expected) {
            ASSERT_TRUE(merge.Next(change));
            ASSERT_TRUE(Same(change, want)) << Show(change) << " vs " << Show(want);
        }
        EXPECT_FALSE(merge.Next(change));
    }
}

}  // namespace

// The fix that writes two notes around a dropped tie as one note of their
// summed length, and its proof on the MSD file.
#include "service/keeplengthfix.h"
#include "service/scorefixes.h"

#include <gtest/gtest.h>

namespace {

stFixInput Input(const std::string& strScore) {
    return stFixInput{strScore, "song.3mle", stCheckSettings()};
}

// The score with the proven keep-the-length fix of its first tie made and the
// fix's title, or "no fix".
std::string KeptFirst(const std::string& strScore) {
    const stFixInput input = Input(strScore);
    const stCheck check = CheckScore(strScore, input.strScoreName, input.settings);
    for (std::size_t nIndex = 0; nIndex < check.diagnostics.size(); ++nIndex) {
        if (check.diagnostics[nIndex].record.kind != DIAGNOSTIC_KIND_TIE) continue;
        const std::optional<stFix> fix = ProvenKeepLengthFix(input, check, nIndex);
        if (!fix) return "no fix";
        return ApplyEdits(strScore, {fix->edit}) + " | " + fix->strTitle;
    }
    return "no tie";
}

TEST(KeepLengthFix, TwoNotesOfOnePitchBecomeOneOfTheirSummedLength) {
    struct KeepCase {
        std::string strScore;
        std::string strFixed;
    };
    const std::vector<KeepCase> cases = {
        {"[A]\nc4.&c8 d\n", "[A]\nc2 d\n | Keep the length: write c2"},
        {"[A]\nc4&c8 d\n", "[A]\nc4. d\n | Keep the length: write c4."},
        {"[A]\nc2&c4\n", "[A]\nc2.\n | Keep the length: write c2."},
        {"[A]\nE16&e16\n", "[A]\nE8\n | Keep the length: write E8"},
        {"[A]\no4 c+8&c+16 d\n", "[A]\no4 c+8. d\n | Keep the length: write c+8."},
        {"[A]\nv10c8.&c16\n", "[A]\nv10c4\n | Keep the length: write c4"},
        // Not the same pitch, no length written, or no length with one dot.
        {"[A]\nc4&d8\n", "no fix"},
        {"[A]\nc+4&c8\n", "no fix"},
        {"[A]\nc&c\n", "no fix"},
        {"[A]\nl4 c&c8\n", "no fix"},
        {"[A]\nc4&c5\n", "no fix"},
        {"[A]\nc4&c16\n", "no fix"},
        {"[A]\nc4..&c8\n", "no fix"},
        // Rests have no pitch; a tie apart from its notes is not between them.
        {"[A]\nr4&r8\n", "no fix"},
        {"[A]\nc4 &c8\n", "no fix"},
        // An octave sign between them: another pitch.
        {"[A]\nc4&>c8\n", "no fix"},
    };
    for (const KeepCase& c : cases) EXPECT_EQ(KeptFirst(c.strScore), c.strFixed) << c.strScore;
}

TEST(KeepLengthFix, ProvenByConvertingAndOfferedAfterTheFixThatKeepsTheMsdFile) {
    const std::string strScore = "[A]\nv20 c4&c8 d\n[B]\ne\n";
    const stFixInput input = Input(strScore);
    const stCheck check = CheckScore(strScore, input.strScoreName, input.settings);
    ASSERT_EQ(check.diagnostics.size(), 2u);
    ASSERT_EQ(check.diagnostics[1].record.kind, DIAGNOSTIC_KIND_TIE);
    const std::optional<stFix> fix = ProvenKeepLengthFix(input, check, 1);
    ASSERT_TRUE(fix);
    EXPECT_FALSE(fix->bKeepsMsd);
    // c16&c16 written as c8 joins with the c8 after it: the next tie's
    // diagnostic goes too, and the candidate is not proven.
    const std::string strJoins = "[A]\nc16&c16&c8\n";
    const stFixInput joins = Input(strJoins);
    const stCheck joinsCheck = CheckScore(strJoins, "song.3mle", joins.settings);
    ASSERT_EQ(joinsCheck.diagnostics.size(), 2u);
    ASSERT_EQ(joinsCheck.diagnostics[0].record.kind, DIAGNOSTIC_KIND_TIE);
    const std::optional<stFix> candidate = KeepLengthCandidate(joins, joinsCheck, 0);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->edit.strText, "c8");
    EXPECT_FALSE(ProvenKeepLengthFix(joins, joinsCheck, 0));
    // It stays offered beside the fix that removes the &, which comes first.
    const std::vector<stFix> both =
        ProvenFixesIn(input, check, fix->edit.nOffset + 2, fix->edit.nOffset + 3);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].strTitle, "Remove the dropped tie &");
    EXPECT_TRUE(both[0].bKeepsMsd);
    EXPECT_EQ(both[1].strTitle, "Keep the length: write c4.");
    // Fix-all keeps choosing the fixes that keep the MSD file.
    for (const stFix& each : FixAll(input, check)) EXPECT_TRUE(each.bKeepsMsd) << each.strTitle;
}

}  // namespace

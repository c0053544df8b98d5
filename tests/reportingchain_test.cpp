// The reporting filter chain: the same text as the plain chain, and the
// change it tells for each marker it rewrites.
#include "converter/careful/reportingchain.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/threeml_access.h"
#include "util/stringutil.h"

namespace {

using A = ThreeMLTestAccess;

// Takes the text by value because the chain rewrites it in place. The blanks go only after the
// run, so the positions in `changes` count the text as the caller gave it, blanks included.
std::string Reported(std::string strText, bool bRemoveInstruments, ChangeList& changes) {
    RunReportingChain(strText, bRemoveInstruments, changes);
    remove(strText, ' ');
    return strText;
}

// Runs the converter's own filter on a copy, with the same instrument setting, as the measure for
// Reported().
std::string Plain(const std::string& strText, bool bRemoveInstruments) {
    ThreeML conv("in", "out");
    conv.SetRemoveInstruments(bRemoveInstruments);
    std::string strOut = strText;
    A::FilterValue(conv, strOut);
    return strOut;
}

TEST(ReportingChain, GivesThePlainChainsText) {
    // Dense in markers and in what the filters look at around them; long
    // enough that the block-wise filters of the plain chain meet block edges.
    const char kAlphabet[] = "CDL@V<.&~0123456789+-# cl";
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 rng(9);
    for (int nText = 0; nText < 4000; ++nText) {
        std::string strText;
        const std::size_t nSize = rng() % 200;
        // The size of the array counts the closing zero; less 1 keeps that zero out of the texts.
        for (std::size_t n = 0; n < nSize; ++n)
            strText += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        // Reported() drops the blanks from its result and Plain() drops nothing itself, so both
        // start from a text without any.
        remove(strText, ' ');
        for (const bool bRemove : {false, true}) {
            ChangeList changes;
            ASSERT_EQ(Reported(strText, bRemove, changes), Plain(strText, bRemove))
                << "[" << strText << "] instruments removed: " << bRemove;
        }
    }
}

TEST(ReportingChain, ChangesAndTheirTexts) {
    struct Case {
        const char* szText;
        bool bRemove;
        std::vector<std::string> changes;  // "position kind: text"
    };
    // A position counts the text as given, not as already rewritten: in <<<C<< the second run
    // stands at 4 although the first shrinks from three signs to one. A joined length is halved in
    // whole numbers, so 9 becomes 4 and 7 becomes 3; 1 stays 1 and 0 stays 0.
    const Case cases[] = {
        {"C&C", false, {"1 tie: tie & is dropped; the notes around it are played apart"}},
        {"C4&C4", false, {}},
        {"C3&C3",
         false,
         {"2 join: C3&C3 is written as C1, which is longer than the two tied notes"}},
        {"C0&C0 C1&C1 C5&C5 C7&C7 C9&C9",
         false,
         {"2 join: C0&C0 is written as C0: a length of 0 is kept as 0 and the second note is "
          "dropped",
          "8 join: C1&C1 is written as C1, which is shorter than the two tied notes",
          "14 join: C5&C5 is written as C2, which is longer than the two tied notes",
          "20 join: C7&C7 is written as C3, which is longer than the two tied notes",
          "26 join: C9&C9 is written as C4, which is longer than the two tied notes"}},
        {"L16.", false, {"3 length-dot: L16. loses its dot and is written as L16"}},
        {"<<<C<<",
         false,
         {"0 octave: 3 octave-down signs < in a row are written as one <",
          "4 octave: 2 octave-down signs < in a row are written as one <"}},
        {"CD~5E~", false, {"2 tilde: ~5 is removed", "5 tilde: ~ is removed"}},
        {"CD~55E", false, {"2 tilde: ~55 is removed"}},
        {"CD~", false, {"2 tilde: ~ is removed"}},
        {"V99V015",
         false,
         {"0 volume: V99 is above 15 and is written as V15",
          "3 volume: V015 loses its third digit and is written as V01"}},
        {"V&20",
         false,
         {"1 tie: tie & is dropped; the notes around it are played apart",
          "0 volume: V20 is above 15 and is written as V15"}},
        {"@C@1234",
         true,
         {"0 instrument: @ is removed together with the C after it",
          "2 instrument: @123 is removed and leaves the digit 4 behind"}},
        {"@C@1234", false, {}},
    };
    for (const Case& c : cases) {
        ChangeList changes;
        Reported(c.szText, c.bRemove, changes);
        std::vector<std::string> told;
        for (const stChange& change : changes) {
            std::string strText;
            DescribeChange(change, strText);
            told.push_back(std::to_string(change.nPos) + " " + DiagnosticKindName(change.kind) +
                           ": " + strText);
        }
        // Compared as whole lists, so a missing, extra or misplaced change fails. The order is
        // that of telling, not of position: V&20 tells its tie at 1 before its volume at 0.
        EXPECT_EQ(told, c.changes) << c.szText;
    }
}

TEST(ReportingChain, NoChangeToldMeansOnlyExactJoinsChangedTheText) {
    // Every change but an exact join is told: a text whose changes are all
    // exact joins comes out as it went in once those joins are made.
    const char kAlphabet[] = "CDL<.&~V0123456789+";
    std::mt19937 rng(17);
    int nSilent = 0;
    for (int nText = 0; nText < 20000; ++nText) {
        std::string strText;
        const std::size_t nSize = 1 + rng() % 12;
        for (std::size_t n = 0; n < nSize; ++n)
            strText += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        ChangeList changes;
        const std::string strOut = Reported(strText, false, changes);
        if (!changes.empty()) continue;
        ++nSilent;
        std::string strJoined = strText;
        // After a join the search goes on from the same index, where the text behind the joined
        // note now begins: C4&C4 becomes C2 and the search resumes at 2, its end.
        for (std::string::size_type nPos = strJoined.find('&'); nPos != std::string::npos;
             nPos = strJoined.find('&', nPos)) {
            // Silent, so each tie is an exact join of the notes around it.
            ASSERT_GE(nPos, 2u) << strText;
            ASSERT_LE(nPos + 2, strJoined.size() - 1) << strText;
            const int nDigit = strJoined[nPos - 1] - '0';
            // Half an odd digit is no whole number and a 0 is kept as 0; either would have been
            // told as a change.
            ASSERT_TRUE(nDigit % 2 == 0 && nDigit > 0) << strText;
            // The digit, the tie, the letter and the second digit give way to half the digit:
            // C8&C8 is left as C4.
            strJoined.replace(nPos - 1, 4, std::string(1, static_cast<char>('0' + nDigit / 2)));
        }
        EXPECT_EQ(strOut, strJoined) << strText;
    }
    // Without this the test could pass with hardly a text compared.
    EXPECT_GT(nSilent, 1000);
}

}  // namespace

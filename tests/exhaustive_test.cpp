// Every short section body over the bytes the filters look at, through the
// plain path (the block-wise line copy and filter chain) and the careful path
// (the line-by-line traced text and the left-to-right reporting chain): both
// must give the same bytes. Each body is tried alone, where the edges of the
// text matter, and inside a run of neutral bytes at a different offset each
// time, so that it meets every edge of a sixteen- and a thirty-two-byte block,
// and at the end of a run of them, where the chain's one pass meets the end
// of the text. The one pass is compared with the careful path as well.
// The texts are split into shards that run as tests of their own, each with
// the 32-byte vector paths and again with the 16-byte ones.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>

#include "converter/careful/reportingchain.h"
#include "converter/careful/tracedtext.h"
#include "converter/plain/blockfilters.h"
#include "converter/plain/plainline.h"
#include "tests/threeml_access.h"
#include "util/bytecompact.h"
#include "util/stringutil.h"

namespace {

using A = ThreeMLTestAccess;

// The markers of the filters and what they look at around them (the length
// command, the digits that the joins, volumes and instruments read, of them a
// "1", which joins as itself, and an "8", which halves and makes a volume
// above 15), one other letter, a space and a line feed. Letter case is
// covered by the line copy's own tests: the chains only see upper case.
constexpr std::string_view kAlphabet = "&.<~V@L18C \n";
constexpr std::size_t kLongest = 6;
constexpr int kShards = 8;

// A byte that no filter reads as a note, a digit, a marker or a length command.
constexpr char kNeutral = '>';

std::string PlainPath(ThreeML& conv, const std::string& strBody) {
    std::string strMML(strBody.size() + 16, '\0');
    std::size_t nTaken = 0;
    char* const pEnd = CopyLeadingPlainLines(strBody.data(), strBody.size(), &strMML[0], nTaken);
    strMML.resize(static_cast<std::size_t>(pEnd - strMML.data()));
    A::FilterSection(conv, strMML);
    return strMML;
}

// The plain path with the chain in one pass, as a section without "-ri" is
// filed; false when the pass leaves the section to the chain.
bool OnePassPath(const std::string& strBody, std::string& strFiltered) {
    std::string strMML(strBody.size() + 16, '\0');
    std::size_t nTaken = 0;
    char* const pEnd = CopyLeadingPlainLines(strBody.data(), strBody.size(), &strMML[0], nTaken);
    strMML.resize(static_cast<std::size_t>(pEnd - strMML.data()));
    strFiltered.assign(strMML.size() + 32, '\0');
    char* const pFiltered = FilterInOnePass(strMML.data(), strMML.size(), &strFiltered[0]);
    if (pFiltered == nullptr) return false;
    strFiltered.resize(static_cast<std::size_t>(pFiltered - strFiltered.data()));
    return true;
}

std::string CarefulPath(const std::string& strBody, bool bRemoveInstruments, TracedText& traced,
                        ChangeList& changes) {
    // Line by line, as the careful compile stage keeps a section's lines.
    traced.Clear();
    long nLine = 0;
    for (std::size_t nStart = 0; nStart <= strBody.size();) {
        std::size_t nEnd = strBody.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = strBody.size();
        const std::string_view svLine(strBody.data() + nStart, nEnd - nStart);
        if (svLine.find_first_not_of(' ') != std::string_view::npos) {
            traced.AddPiece(traced.KeepLine(++nLine, svLine), 0, svLine.size());
        }
        nStart = nEnd + 1;
    }
    std::string strText;
    traced.MoveTextInto(strText);
    changes.clear();
    RunReportingChain(strText, bRemoveInstruments, changes);
    remove(strText, ' ');
    return strText;
}

class ExhaustiveBodies : public testing::TestWithParam<std::tuple<int, bool>> {
  protected:
    void TearDown() override { AllowWideVectors(true); }
    static void AllowWideVectors(bool bAllow) {
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
        bytecompact::AllowAvx2(bAllow);
#else
        static_cast<void>(bAllow);
#endif
    }
};

TEST_P(ExhaustiveBodies, PlainAndCarefulPathsGiveTheSameBytes) {
    const int nShard = std::get<0>(GetParam());
    const bool bWide = std::get<1>(GetParam());
    AllowWideVectors(bWide);
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    const bool bWideRuns = bWide && bytecompact::HaveAvx2();
#else
    const bool bWideRuns = false;
#endif
    ThreeML plain("in", "out");
    ThreeML plainRemoving("in", "out");
    plain.SetRemoveInstruments(false);
    plainRemoving.SetRemoveInstruments(true);
    TracedText traced;
    ChangeList changes;
    std::size_t nBodies = 0;
    std::size_t nTexts = 0;
    std::size_t nDifferences = 0;
    std::string strBody;
    std::string strEmbedded;
    std::string strAtEnd;
    std::string strOnePass;
    std::size_t nOnePass = 0;
    // Every text of each length, counted in base kAlphabet.size(); the shard
    // takes every kShards-th of them.
    std::size_t nIndex = 0;
    for (std::size_t nLength = 0; nLength <= kLongest; ++nLength) {
        std::string strDigits(nLength, 0);
        for (bool bMore = true; bMore; ++nIndex) {
            if (static_cast<int>(nIndex % kShards) == nShard) {
                ++nBodies;
                strBody.resize(nLength);
                for (std::size_t n = 0; n < nLength; ++n)
                    strBody[n] = kAlphabet[static_cast<unsigned char>(strDigits[n])];
                // Behind 16 to 47 neutral bytes, with neutral bytes after it
                // up to a length of at least 96.
                const std::size_t nOffset = 16 + (nIndex / kShards) % 32;
                strEmbedded.assign(nOffset, kNeutral);
                strEmbedded += strBody;
                strEmbedded.append(96 - nOffset, kNeutral);
                // At the end of 32 to 95 neutral bytes, so that it meets the
                // one pass's last blocks, which it reads from a copy, and
                // the spaces after the text.
                strAtEnd.assign(32 + (nIndex / kShards) % 64, kNeutral);
                strAtEnd += strBody;
                for (const std::string* pText : {&strBody, &strEmbedded, &strAtEnd}) {
                    for (const bool bRemove : {false, true}) {
                        ++nTexts;
                        const std::string strPlain =
                            PlainPath(bRemove ? plainRemoving : plain, *pText);
                        const std::string strCareful =
                            CarefulPath(*pText, bRemove, traced, changes);
                        if (strPlain != strCareful) {
                            ++nDifferences;
                            ADD_FAILURE() << "[" << *pText << "] instruments removed: " << bRemove
                                          << "\n  plain:   [" << strPlain << "]\n  careful: ["
                                          << strCareful << "]";
                            ASSERT_LT(nDifferences, 20u) << "stopping after 20 differences";
                        }
                        if (bRemove) continue;
                        // The one pass takes every section without a tilde
                        // where the 32-byte paths run, and no other.
                        const bool bTaken = OnePassPath(*pText, strOnePass);
                        EXPECT_EQ(bTaken, bWideRuns && pText->find('~') == std::string::npos)
                            << "[" << *pText << "]";
                        if (!bTaken) continue;
                        ++nOnePass;
                        if (strOnePass != strCareful) {
                            ++nDifferences;
                            ADD_FAILURE() << "[" << *pText << "]\n  one pass: [" << strOnePass
                                          << "]\n  careful:  [" << strCareful << "]";
                            ASSERT_LT(nDifferences, 20u) << "stopping after 20 differences";
                        }
                    }
                }
            }
            // The next text of this length.
            bMore = false;
            for (std::size_t n = nLength; n-- > 0;) {
                if (static_cast<std::size_t>(++strDigits[n]) < kAlphabet.size()) {
                    bMore = true;
                    break;
                }
                strDigits[n] = 0;
            }
        }
    }
    EXPECT_EQ(nDifferences, 0u);
    std::cout << "[ shard " << nShard << " ] " << nBodies << " bodies, " << nTexts
              << " texts through both paths, " << nOnePass << " of them through the one pass too, "
              << nDifferences << " differences\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, ExhaustiveBodies,
                         testing::Combine(testing::Range(0, kShards), testing::Bool()));

}  // namespace

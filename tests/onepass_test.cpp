// The chain's one pass against the chain filter by filter, on a section's MML
// as the line copy leaves it (upper case, no spaces, no line feeds): the
// volumes with every digit, sign and blank the walk reads, at every offset
// of a 32-byte block, and random texts over every byte the filters look at.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "converter/plain/blockfilters.h"
#include "tests/threeml_access.h"
#include "util/bytecompact.h"

namespace {

using A = ThreeMLTestAccess;

class OnePass : public testing::Test {
  protected:
    void SetUp() override {
        conv.SetRemoveInstruments(false);
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
        if (!bytecompact::HaveAvx2()) GTEST_SKIP() << "the one pass needs AVX2";
#else
        GTEST_SKIP() << "the one pass needs AVX2";
#endif
    }

    // The chain's bytes and the pass's; the pass must take the text.
    void ExpectSameBytes(const std::string& strText) {
        std::string strChain = strText;
        A::FilterSection(conv, strChain);
        std::string strPass(strText.size() + 32, '\0');
        char* const pEnd = FilterInOnePass(strText.data(), strText.size(), &strPass[0]);
        ASSERT_NE(pEnd, nullptr) << "[" << strText << "]";
        strPass.resize(static_cast<std::size_t>(pEnd - strPass.data()));
        EXPECT_EQ(strPass, strChain) << "[" << strText << "]";
    }

    ThreeML conv{"in", "out"};
};

TEST_F(OnePass, VolumesMatchTheChainAtEveryOffset) {
    // Each piece meets every byte of a block and the end of the text.
    const std::string_view kPieces[] = {"V16",
                                        "V15",
                                        "V20",
                                        "V99",
                                        "V100",
                                        "V015",
                                        "V016",
                                        "V009",
                                        "V7",
                                        "V07",
                                        "V160",
                                        "V1",
                                        "V",
                                        "V+16",
                                        "V-16",
                                        "V+9",
                                        "V\t16",
                                        "V\r20",
                                        "V\v99",
                                        "V\x0e"
                                        "20",
                                        "VV16",
                                        "VVV99",
                                        "V1V2",
                                        "V16V",
                                        "VC20",
                                        "V.20",
                                        "V&20",
                                        "C8&C8V20",
                                        "V1&C1V99",
                                        "V<20",
                                        "V9&9",
                                        "V20&V",
                                        "VL20",
                                        "V\x1f"
                                        "20",
                                        "V08"};
    for (const std::string_view svPiece : kPieces) {
        for (std::size_t nOffset = 0; nOffset <= 70; ++nOffset) {
            std::string strText(nOffset, '>');
            strText += svPiece;
            ExpectSameBytes(strText);
            strText.append(140 - strText.size(), '>');
            ExpectSameBytes(strText);
        }
    }
}

TEST_F(OnePass, RandomTextsMatchTheChain) {
    const std::string kBytes = "&.<V@L0123456789C+-\t\r>V1&";
    std::mt19937 rng(28);
    for (int nRound = 0; nRound < 20000; ++nRound) {
        std::string strText(rng() % 300, '>');
        for (char& ch : strText) ch = kBytes[rng() % kBytes.size()];
        ExpectSameBytes(strText);
        if (HasFatalFailure()) return;
    }
}

TEST_F(OnePass, LeavesASectionWithATildeToTheChain) {
    for (const std::size_t nAt : {0u, 31u, 32u, 63u, 64u, 100u, 199u}) {
        std::string strText(200, 'C');
        strText[nAt] = '~';
        std::string strPass(strText.size() + 32, '\0');
        EXPECT_EQ(FilterInOnePass(strText.data(), strText.size(), &strPass[0]), nullptr) << nAt;
    }
}

}  // namespace

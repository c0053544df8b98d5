// The sink that writes on a thread of its own: the bytes in their order, a
// failed write that keeps the output from being committed, and a discard.
#include "util/backgroundsink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Keeps what it is given; fails every write once it holds `nFailAfter` bytes.
class RecordingSink : public ByteSink {
  public:
    struct stSeen {
        std::string strBytes;
        int nWrites = 0;
        bool bCommitted = false;
        bool bDiscarded = false;
    };
    RecordingSink(stSeen& seenBy, std::size_t nFailAfterBytes)
        : seen(seenBy), nFailAfter(nFailAfterBytes) {}
    bool Write(const char* pData, std::size_t nSize) override {
        ++seen.nWrites;
        if (seen.strBytes.size() >= nFailAfter) return false;
        seen.strBytes.append(pData, nSize);
        return true;
    }
    bool Commit() override {
        seen.bCommitted = true;
        return true;
    }
    void Discard() override { seen.bDiscarded = true; }

  private:
    stSeen& seen;
    std::size_t nFailAfter;
};

// Bytes enough for many blocks, each write a few hundred of them.
std::string Given() {
    std::string strGiven;
    for (int nPiece = 0; strGiven.size() < (std::size_t{12} << 20); ++nPiece)
        strGiven +=
            std::to_string(nPiece) + std::string(static_cast<std::size_t>(nPiece % 700), 'x');
    return strGiven;
}

void WriteInPieces(BackgroundSink& sink, const std::string& strGiven, bool& bAllTaken) {
    bAllTaken = true;
    for (std::size_t nAt = 0; nAt < strGiven.size(); nAt += 333) {
        const std::size_t nSize = std::min<std::size_t>(333, strGiven.size() - nAt);
        if (!sink.Write(strGiven.data() + nAt, nSize)) bAllTaken = false;
    }
}

TEST(BackgroundSink, WritesEverythingInOrderThenCommits) {
    const std::string strGiven = Given();
    RecordingSink::stSeen seen;
    BackgroundSink sink(std::make_unique<RecordingSink>(seen, std::string::npos));
    bool bAllTaken = false;
    WriteInPieces(sink, strGiven, bAllTaken);
    EXPECT_TRUE(bAllTaken);
    ASSERT_TRUE(sink.Commit());
    EXPECT_TRUE(seen.bCommitted);
    EXPECT_FALSE(seen.bDiscarded);
    EXPECT_EQ(seen.strBytes, strGiven);
    EXPECT_GT(seen.nWrites, 8);  // handed over in blocks, not at the end only
}

TEST(BackgroundSink, OneLongWriteIsHandedOverInBlocksAndItsFailureTold) {
    // Many blocks given in one write wait as blocks, not as one copy of it.
    const std::string strGiven = Given();
    RecordingSink::stSeen seen;
    BackgroundSink sink(std::make_unique<RecordingSink>(seen, std::string::npos));
    EXPECT_TRUE(sink.Write(strGiven.data(), strGiven.size()));
    EXPECT_TRUE(sink.Write("end", 3));
    ASSERT_TRUE(sink.Commit());
    EXPECT_EQ(seen.strBytes, strGiven + "end");
    EXPECT_GT(seen.nWrites, 8);

    // The second block fails: as in pieces below, the twelfth block waits
    // for the writer to be done with it, so the long write itself is told.
    RecordingSink::stSeen failed;
    BackgroundSink failing(std::make_unique<RecordingSink>(failed, std::size_t{1} << 20));
    EXPECT_FALSE(failing.Write(strGiven.data(), strGiven.size()));
    EXPECT_FALSE(failing.Commit());
    EXPECT_FALSE(failed.bCommitted);
}

TEST(BackgroundSink, AFailedWriteIsToldAndNothingIsCommitted) {
    const std::string strGiven = Given();
    // The second block fails. With at most 8 blocks waiting and one being
    // written, the eleventh is handed over only once the writer has taken
    // the failing one, so a write of the twelve blocks given must be told.
    RecordingSink::stSeen seen;
    BackgroundSink sink(std::make_unique<RecordingSink>(seen, std::size_t{1} << 20));
    bool bAllTaken = true;
    WriteInPieces(sink, strGiven, bAllTaken);
    EXPECT_FALSE(bAllTaken);
    EXPECT_FALSE(sink.Commit());
    EXPECT_FALSE(seen.bCommitted);
    sink.Discard();
    EXPECT_TRUE(seen.bDiscarded);
    EXPECT_LT(seen.strBytes.size(), strGiven.size());
}

TEST(BackgroundSink, DiscardDropsWhatWaitsAndTheDestructorWaitsForTheThread) {
    const std::string strGiven = Given();
    RecordingSink::stSeen seen;
    {
        BackgroundSink sink(std::make_unique<RecordingSink>(seen, std::string::npos));
        bool bAllTaken = false;
        WriteInPieces(sink, strGiven, bAllTaken);
        sink.Discard();
        EXPECT_TRUE(seen.bDiscarded);
        EXPECT_FALSE(seen.bCommitted);
        EXPECT_TRUE(strGiven.compare(0, seen.strBytes.size(), seen.strBytes) == 0);
    }
    RecordingSink::stSeen left;
    {
        BackgroundSink sink(std::make_unique<RecordingSink>(left, std::string::npos));
        bool bAllTaken = false;
        WriteInPieces(sink, strGiven, bAllTaken);
    }
    // Neither committed nor discarded: left to the inner sink, whose bytes
    // are a beginning of what was given.
    EXPECT_FALSE(left.bCommitted);
    EXPECT_TRUE(strGiven.compare(0, left.strBytes.size(), left.strBytes) == 0);
}

}  // namespace

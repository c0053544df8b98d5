// A sink that hands what it is given to another sink on a thread of its own,
// in the order given: the thread that makes the bytes does not also wait for
// them to be written. What waits to be written is held to a few blocks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "util/bytesink.h"
#include "util/digestsink.h"

class BackgroundSink : public ByteSink {
  public:
    explicit BackgroundSink(std::unique_ptr<ByteSink> pNext);
    /// Waits for the thread; what was neither committed nor discarded is left
    /// to the inner sink's own end.
    ~BackgroundSink() override;
    BackgroundSink(const BackgroundSink&) = delete;
    BackgroundSink& operator=(const BackgroundSink&) = delete;

    /// False once a write of the thread has failed.
    bool Write(const char* pData, std::size_t nSize) override;
    /// Waits until everything given is written, then seals the inner sink;
    /// false, and nothing sealed, when a block could not be written.
    bool Seal() override;
    /// Seals, then commits the inner sink; false, and nothing committed, when
    /// a block could not be written.
    bool Commit() override;
    /// Drops what still waits, and discards the inner sink.
    void Discard() override;
    bool KeepPrevious() override { return pInner->KeepPrevious(); }
    bool Undo() override { return pInner->Undo(); }
    bool Discardable() const override { return pInner->Discardable(); }

  private:
    // Hands the block being filled to the thread, waiting while the queue is full.
    void HandOver();
    // Stops the thread once it has written what waits, or at once with `bDrop`.
    void Finish(bool bDrop);
    void Work();

    std::unique_ptr<ByteSink> pInner;
    std::string strBlock;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    std::deque<std::string> spare;
    bool bFailed = false;
    bool bStopping = false;
    bool bSealed = false;
    std::thread writer;
};

/// The sink to write a file sink's output through: for a file of its own, a
/// background sink over it; a terminal, a pipe or a device is written as the
/// bytes come, on the caller's thread. With `pDigest`, it receives the size
/// and digest of the bytes written once they are sealed or committed.
std::unique_ptr<ByteSink> WrittenInBackground(std::unique_ptr<FileSink> pSink,
                                              stByteDigest* pDigest = nullptr);

// The writing thread of a background sink and the hand-over to it.
#include "util/backgroundsink.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "util/platform/workerthread.h"
#include "util/teesink.h"

namespace {

// A block is handed over once it holds this many bytes; at most this many
// blocks wait.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kMostWaiting = 8;

}  // namespace

BackgroundSink::BackgroundSink(std::unique_ptr<ByteSink> pNext) : pInner(std::move(pNext)) {}

BackgroundSink::~BackgroundSink() {
    Finish(true);
}

bool BackgroundSink::Write(const char* pData, std::size_t nSize) {
    // A long write is handed over a block at a time, so that what waits is
    // a few blocks however much is written at once. A block is handed over
    // once full, so there is always room in it.
    for (;;) {
        const std::size_t nPart = std::min(nSize, kBlockSize - strBlock.size());
        strBlock.append(pData, nPart);
        pData += nPart;
        nSize -= nPart;
        if (strBlock.size() < kBlockSize) break;
        HandOver();
        if (nSize == 0) break;
        const std::lock_guard<std::mutex> lock(mutex);
        if (bFailed) return false;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    return !bFailed;
}

void BackgroundSink::HandOver() {
    // The thread starts with the first full block: a small output is
    // written at commit, on the caller's thread, and costs no thread.
    if (!writer.joinable() && !bStopping) {
        try {
            writer = std::thread([this]() {
                BlockSignalsInThisThread();
                Work();
            });
        } catch (const std::system_error&) {
            // No thread to be had (a limit on threads or on memory): the
            // blocks are written here, as they come.
            bStopping = true;
        }
    }
    if (!writer.joinable()) {
        if (!pInner->Write(strBlock.data(), strBlock.size())) {
            const std::lock_guard<std::mutex> lock(mutex);
            bFailed = true;
        }
        strBlock.clear();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this]() { return queue.size() < kMostWaiting || bFailed; });
    if (bFailed) {
        strBlock.clear();
        return;
    }
    queue.push_back(std::move(strBlock));
    if (spare.empty()) {
        strBlock = std::string();
        strBlock.reserve(kBlockSize);
    } else {
        strBlock = std::move(spare.front());
        spare.pop_front();
        strBlock.clear();
    }
    changed.notify_all();
}

void BackgroundSink::Work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this]() { return !queue.empty() || bStopping; });
        if (queue.empty()) return;
        std::string strWrite = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        const bool bWritten = pInner->Write(strWrite.data(), strWrite.size());
        lock.lock();
        if (!bWritten) {
            bFailed = true;
            queue.clear();
        }
        try {
            spare.push_back(std::move(strWrite));
        } catch (const std::bad_alloc&) {
            // A spare block is only saved work.
        }
        changed.notify_all();
    }
}

void BackgroundSink::Finish(bool bDrop) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (bDrop) queue.clear();
        bStopping = true;
    }
    changed.notify_all();
    if (writer.joinable()) writer.join();
}

bool BackgroundSink::Seal() {
    if (bSealed) return true;
    Finish(false);
    // A sink that lost a block is not made the output: the caller discards it.
    if (bFailed) return false;
    if (!strBlock.empty() && !pInner->Write(strBlock.data(), strBlock.size())) return false;
    // A sealed sink may wait for its commit while another output is written:
    // its blocks are not kept meanwhile.
    std::string().swap(strBlock);
    std::deque<std::string>().swap(spare);
    bSealed = pInner->Seal();
    return bSealed;
}

bool BackgroundSink::Commit() {
    return Seal() && pInner->Commit();
}

void BackgroundSink::Discard() {
    Finish(true);
    strBlock.clear();
    pInner->Discard();
}

std::unique_ptr<ByteSink> WrittenInBackground(std::unique_ptr<FileSink> pSink,
                                              stByteDigest* pDigest) {
    if (!pSink->Staged()) {
        if (pDigest == nullptr) return pSink;
        return std::make_unique<DigestSink>(std::move(pSink), *pDigest);
    }
    auto pWritten = std::make_unique<BackgroundSink>(std::move(pSink));
    if (pDigest == nullptr) return pWritten;
    // The digest is worked out on a thread of its own, beside the one that
    // writes: the bytes go as fast as the slower of the two takes them.
    return std::make_unique<TeeSink>(
        std::move(pWritten),
        std::make_unique<BackgroundSink>(std::make_unique<DigestSink>(nullptr, *pDigest)));
}

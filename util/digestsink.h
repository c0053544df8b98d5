// A sink that names the bytes it passes on to another sink by their size and
// SHA-256 digest, so that a file written beside them can tell which bytes it
// belongs to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "util/bytesink.h"
#include "util/sha256.h"

/// The size and digest of a complete output.
struct stByteDigest {
    std::uint64_t nSize = 0;
    std::string strSha256;  // 64 lowercase hexadecimal digits; empty until complete
};

class DigestSink : public ByteSink {
  public:
    /// Passes every byte on to `pNext`, when given; `result` receives their
    /// size and digest once the output is sealed or committed.
    DigestSink(std::unique_ptr<ByteSink> pNext, stByteDigest& result)
        : pInner(std::move(pNext)), digest(result) {}

    bool Write(const char* pData, std::size_t nSize) override;
    bool Seal() override;
    bool Commit() override;
    void Discard() override {
        if (pInner != nullptr) pInner->Discard();
    }
    bool KeepPrevious() override { return pInner == nullptr || pInner->KeepPrevious(); }
    bool Undo() override { return pInner != nullptr && pInner->Undo(); }
    bool Discardable() const override { return pInner == nullptr || pInner->Discardable(); }

  private:
    void Finish();

    std::unique_ptr<ByteSink> pInner;
    stByteDigest& digest;
    Sha256 hash;
    std::uint64_t nBytesSeen = 0;
    bool bFinished = false;
};

// A file read by the server no further than a bound, also where its size
// could not be told before the read (a file under /proc says 0 bytes).
#pragma once

#include <cstdint>
#include <memory>

#include "util/bytesource.h"

class BoundedSource : public ByteSource {
  public:
    /// Reads `pSource` up to `nMostBytes`; a read that finds more fails (-1)
    /// and sets `*pPassed` (may be null).
    BoundedSource(std::unique_ptr<ByteSource> pSource, std::uintmax_t nMostBytes, bool* pPassed)
        : pSource(std::move(pSource)), nLeft(nMostBytes), pPassed(pPassed) {}
    long Read(char* pBuffer, std::size_t nSize) override;

  private:
    std::unique_ptr<ByteSource> pSource;
    std::uintmax_t nLeft;
    bool* pPassed;
};

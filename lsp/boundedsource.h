// A file read by the server no further than a bound, also where its size
// could not be told before the read (a file under /proc says 0 bytes).
#pragma once

#include <cstdint>
#include <memory>

#include "util/bytesource.h"

class BoundedSource : public ByteSource {
  public:
    /// Reads `pUnbounded` up to `nMostBytes`; a read that finds more fails
    /// (-1) and sets `*pBoundPassed` (may be null).
    BoundedSource(std::unique_ptr<ByteSource> pUnbounded, std::uintmax_t nMostBytes,
                  bool* pBoundPassed)
        : pSource(std::move(pUnbounded)), nLeft(nMostBytes), pPassed(pBoundPassed) {}
    long Read(char* pBuffer, std::size_t nSize) override;

  private:
    std::unique_ptr<ByteSource> pSource;
    std::uintmax_t nLeft;
    bool* pPassed;
};

// A source that gives some bytes and then fails, like a disk that cannot be read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "util/bytesource.h"

class FailingSource : public ByteSource {
  public:
    explicit FailingSource(std::string strReadable) : strFirst(std::move(strReadable)) {}
    long Read(char* pBuffer, std::size_t nSize) override {
        if (nGiven == strFirst.size()) return -1;
        const std::size_t nCount = std::min(nSize, strFirst.size() - nGiven);
        std::copy_n(strFirst.data() + nGiven, nCount, pBuffer);
        nGiven += nCount;
        return static_cast<long>(nCount);
    }

  private:
    std::string strFirst;
    std::size_t nGiven = 0;
};

// The byte source over a text in memory.
#include "util/bytesource.h"

#include <algorithm>
#include <cstring>

long MemorySource::Read(char* pBuffer, std::size_t nSize) {
    const std::size_t nCount = std::min(nSize, svText.size() - nPos);
    if (nCount == 0) return 0;
    std::memcpy(pBuffer, svText.data() + nPos, nCount);
    nPos += nCount;
    return static_cast<long>(nCount);
}

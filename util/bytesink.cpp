// The byte sink into a string in memory.
#include "util/bytesink.h"

bool MemorySink::Write(const char* pData, std::size_t nSize) {
    strPending.append(pData, nSize);
    return true;
}

bool MemorySink::Commit() {
    strTarget.swap(strPending);
    strPending.clear();
    return true;
}

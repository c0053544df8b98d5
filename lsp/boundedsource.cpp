// Reading within a bound.
#include "lsp/boundedsource.h"

#include <algorithm>

long BoundedSource::Read(char* pBuffer, std::size_t nSize) {
    if (nSize == 0) return 0;
    if (nLeft == 0) {
        // Past the bound, a byte that still comes tells the file is longer;
        // so does a failed read, for a file whose size the system does not
        // tell: its own source fails the read past the same limit.
        const long nRead = pSource->Read(pBuffer, nSize);
        if (nRead == 0) return 0;
        if (pPassed != nullptr) *pPassed = true;
        return -1;
    }
    // Asked as the caller asks, or less: a file under /proc may take reads
    // of whole records only.
    const long nRead =
        pSource->Read(pBuffer, static_cast<std::size_t>(std::min<std::uintmax_t>(nSize, nLeft)));
    if (nRead > 0) nLeft -= static_cast<std::uintmax_t>(nRead);
    return nRead;
}

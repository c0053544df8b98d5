// Digesting the bytes on their way to the sink.
#include "util/digestsink.h"

// Hashes and counts the bytes before passing them on; the first Seal or Commit fills in the
// result, even if the inner sink then fails.
bool DigestSink::Write(const char* pData, std::size_t nSize) {
    hash.Update(pData, nSize);
    nBytesSeen += nSize;
    return pInner == nullptr || pInner->Write(pData, nSize);
}

void DigestSink::Finish() {
    // Commit may follow Seal; the hash is finished once.
    if (bFinished) return;
    bFinished = true;
    digest.nSize = nBytesSeen;
    digest.strSha256 = hash.FinishHex();
}

bool DigestSink::Seal() {
    Finish();
    return pInner == nullptr || pInner->Seal();
}

bool DigestSink::Commit() {
    Finish();
    return pInner == nullptr || pInner->Commit();
}

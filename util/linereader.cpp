// Buffered line reading over a byte source.
#include "util/linereader.h"

#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kEndOfText = 26;
}  // namespace

void LineReader::Open(std::unique_ptr<ByteSource> pNewSource) {
    pSource = std::move(pNewSource);
    buffer.resize(kBufferSize);
    nPos = nEnd = 0;
    bSourceDone = bEndMet = bReadError = false;
}

void LineReader::Close() {
    pSource.reset();
    std::vector<char>().swap(buffer);
}

bool LineReader::Fill() {
    if (bSourceDone) return false;
    const long nRead = pSource->Read(buffer.data(), buffer.size());
    if (nRead <= 0) {
        bReadError = nRead < 0;
        bSourceDone = true;
        return false;
    }
    nPos = 0;
    nEnd = static_cast<std::size_t>(nRead);
    // A byte 26 marks the end of the text: nothing from it on is read.
    if (const void* pMark = std::memchr(buffer.data(), kEndOfText, nEnd)) {
        nEnd = static_cast<std::size_t>(static_cast<const char*>(pMark) - buffer.data());
        bSourceDone = true;
    }
    return true;
}

void LineReader::ReadLine(std::string& strLine) {
    strLine.clear();
    if (!Good()) return;
    for (;;) {
        if (nPos == nEnd && !Fill()) {
            bEndMet = true;
            return;
        }
        const char* pStart = buffer.data() + nPos;
        const void* pFeed = std::memchr(pStart, '\n', nEnd - nPos);
        if (pFeed == nullptr) {
            strLine.append(pStart, nEnd - nPos);
            nPos = nEnd;
            continue;
        }
        const std::size_t nLen = static_cast<std::size_t>(static_cast<const char*>(pFeed) - pStart);
        strLine.append(pStart, nLen);
        nPos += nLen + 1;
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        return;
    }
}

// Buffered line reading over a byte source.
#include "util/linereader.h"

#include <cstring>

#include "util/bytescan.h"

namespace {
// Splits a byte source into lines through one 64 KiB buffer. ReadLineView takes lines from between
// nPos and nEnd and calls Fill when that range is empty. A line that crosses a refill is gathered
// in strSpill, so a returned view points into the buffer or the spill and holds only until the
// next read.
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
    std::string().swap(strSpill);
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
        // If the mark is the block's first byte, the range is empty although Fill returns true;
        // the next call then reports the end.
        nEnd = static_cast<std::size_t>(static_cast<const char*>(pMark) - buffer.data());
        bSourceDone = true;
    }
    return true;
}

void LineReader::ReadLine(std::string& strLine) {
    const std::string_view svLine = ReadLineView();
    strLine.assign(svLine.data(), svLine.size());
}

std::string_view LineReader::ReadLineView() {
    bLastSpilled = false;
    if (!Good()) return {};
    bool bSpilled = false;
    for (;;) {
        if (nPos == nEnd && !Fill()) {
            bEndMet = true;
            bLastSpilled = bSpilled;
            // A last line without a line feed was already moved to the spill, so it is returned
            // from there.
            return bSpilled ? std::string_view(strSpill) : std::string_view();
        }
        const char* pStart = buffer.data() + nPos;
        const void* pFeed = std::memchr(pStart, '\n', nEnd - nPos);
        if (pFeed == nullptr) {
            // The line goes on in the next block: collect it on the side.
            if (!bSpilled) strSpill.clear();
            strSpill.append(pStart, nEnd - nPos);
            bSpilled = true;
            nPos = nEnd;
            continue;
        }
        const std::size_t nLen = static_cast<std::size_t>(static_cast<const char*>(pFeed) - pStart);
        nPos += nLen + 1;
        std::string_view svLine(pStart, nLen);
        if (bSpilled) {
            strSpill.append(pStart, nLen);
            svLine = strSpill;
            bLastSpilled = true;
        }
        // Done after joining, so a carriage return and line feed split between two blocks are
        // still both removed.
        if (!svLine.empty() && svLine.back() == '\r') svLine.remove_suffix(1);
        return svLine;
    }
}

std::string_view LineReader::PeekLines() {
    if (!Good() || (nPos == nEnd && !Fill())) return {};
    const char* const pStart = buffer.data() + nPos;
    // Shows whole lines only and leaves nPos where it is: with "ab\ncd" buffered, the view is
    // "ab\n".
    const std::size_t nLastFeed = bytescan::FindLast(pStart, nEnd - nPos, '\n');
    if (nLastFeed == std::string::npos) return {};
    return std::string_view(pStart, nLastFeed + 1);
}

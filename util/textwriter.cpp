// CR LF translation and buffering for the MSD output.
#include "util/textwriter.h"

#include <algorithm>
#include <cstring>

namespace {
// Text is translated in pieces of at most this many bytes; a translated piece
// is at most twice as long (every byte a line feed).
constexpr std::size_t kPieceSize = 1 << 16;
constexpr std::size_t kBufferSize = 4 * kPieceSize;
}  // namespace

void TextWriter::Open(std::unique_ptr<ByteSink> pNewSink) {
    pSink = std::move(pNewSink);
    buffer.clear();
    nUsed = 0;
    nLineFeeds = 0;
    bFinished = bWriteError = false;
}

void TextWriter::Flush() {
    if (!bWriteError && nUsed != 0 && !pSink->Write(buffer.data(), nUsed)) bWriteError = true;
    nUsed = 0;
}

TextWriter& TextWriter::operator<<(std::string_view svText) {
    if (pSink == nullptr) return *this;
    while (!svText.empty()) {
        const std::size_t nPiece = std::min(svText.size(), kPieceSize);
        if (nUsed + 2 * nPiece > buffer.size()) {
            // The buffer grows with the output up to its full size, so that a
            // small file needs only a small buffer.
            if (buffer.size() < kBufferSize) {
                buffer.resize(
                    std::min(kBufferSize, std::max(2 * buffer.size(), nUsed + 2 * nPiece)));
            }
            if (nUsed + 2 * nPiece > buffer.size()) Flush();
        }
        const char* pIn = svText.data();
        const char* const pEnd = pIn + nPiece;
        char* pOut = buffer.data() + nUsed;
        // Between line feeds the text is copied as it stands.
        for (;;) {
            const void* const pFeed = std::memchr(pIn, '\n', static_cast<std::size_t>(pEnd - pIn));
            const char* const pStop = pFeed != nullptr ? static_cast<const char*>(pFeed) : pEnd;
            std::memcpy(pOut, pIn, static_cast<std::size_t>(pStop - pIn));
            pOut += pStop - pIn;
            pIn = pStop;
            if (pIn == pEnd) break;
            *pOut++ = '\r';
            *pOut++ = '\n';
            ++nLineFeeds;
            ++pIn;
        }
        nUsed = static_cast<std::size_t>(pOut - buffer.data());
        svText.remove_prefix(nPiece);
    }
    if (nUsed >= kBufferSize / 2) Flush();
    return *this;
}

void TextWriter::WriteWithoutLineFeeds(std::string_view svText) {
    if (pSink == nullptr) return;
    while (!svText.empty()) {
        const std::size_t nPiece = std::min(svText.size(), kPieceSize);
        if (nUsed + nPiece > buffer.size()) {
            if (buffer.size() < kBufferSize) {
                buffer.resize(std::min(kBufferSize, std::max(2 * buffer.size(), nUsed + nPiece)));
            }
            if (nUsed + nPiece > buffer.size()) Flush();
        }
        std::memcpy(buffer.data() + nUsed, svText.data(), nPiece);
        nUsed += nPiece;
        svText.remove_prefix(nPiece);
    }
    if (nUsed >= kBufferSize / 2) Flush();
}

TextWriter& TextWriter::operator<<(char chChar) {
    return *this << std::string_view(&chChar, 1);
}

bool TextWriter::Close() {
    if (pSink == nullptr) return true;
    bool bOk = true;
    if (bFinished) {
        Flush();
        bOk = !bWriteError && pSink->Commit();
    } else {
        pSink->Discard();
    }
    pSink.reset();
    std::vector<char>().swap(buffer);
    nUsed = 0;
    return bOk;
}

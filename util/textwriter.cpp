// CR LF translation and buffering for the MSD output.
#include "util/textwriter.h"

#include <algorithm>
#include <cstring>

#include "util/bytecompact.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Text is translated in pieces of at most this many bytes; a translated piece
// is at most twice as long (every byte a line feed).
constexpr std::size_t kPieceSize = 1 << 16;
constexpr std::size_t kBufferSize = 4 * kPieceSize;

#ifdef QUILLBEAT_HAVE_SSSE3_PATH
// Copies blocks of sixteen bytes from `pIn` to `pOut` without `chSkip`, up to
// the first block that holds a line feed; returns where it stopped.
__attribute__((target("ssse3"))) const char* CopySkipping(const char* pIn, const char* pEnd,
                                                          char*& pOut, char chSkip) {
    const __m128i vFeed = _mm_set1_epi8('\n');
    const __m128i vSkip = _mm_set1_epi8(chSkip);
    for (; pEnd - pIn >= 16; pIn += 16) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(vBlock, vFeed)) != 0) break;
        const unsigned nSkip =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vBlock, vSkip)));
        if (nSkip == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), vBlock);
            pOut += 16;
        } else {
            pOut = bytecompact::StoreKept(vBlock, ~nSkip & 0xffff, pOut);
        }
    }
    return pIn;
}
#endif
}  // namespace

void TextWriter::Open(std::unique_ptr<ByteSink> pNewSink) {
    pSink = std::move(pNewSink);
    buffer.clear();
    nUsed = 0;
    bFinished = bWriteError = false;
}

void TextWriter::Flush() {
    if (!bWriteError && nUsed != 0 && !pSink->Write(buffer.data(), nUsed)) bWriteError = true;
    nUsed = 0;
}

TextWriter& TextWriter::operator<<(std::string_view svText) {
    return Write(svText, '\n');
}

TextWriter& TextWriter::operator<<(char chChar) {
    return Write(std::string_view(&chChar, 1), '\n');
}

TextWriter& TextWriter::WriteWithout(std::string_view svText, char chSkip) {
    return Write(svText, chSkip);
}

TextWriter& TextWriter::Write(std::string_view svText, char chSkip) {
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
        auto copyBytes = [&](const char* pStop) {
            for (; pIn < pStop; ++pIn) {
                const char ch = *pIn;
                if (ch == '\n') {
                    *pOut++ = '\r';
                } else if (ch == chSkip) {
                    continue;
                }
                *pOut++ = ch;
            }
        };
        // Text without a line feed and nothing to skip, the usual case, is
        // copied as it stands.
        if (chSkip == '\n' && std::memchr(pIn, '\n', nPiece) == nullptr) {
            std::memcpy(pOut, pIn, nPiece);
            pOut += nPiece;
            pIn = pEnd;
        }
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
        if (bytecompact::HaveSsse3()) {
            for (;;) {
                pIn = CopySkipping(pIn, pEnd, pOut, chSkip);
                if (pEnd - pIn < 16) break;
                copyBytes(pIn + 16);  // a block with a line feed
            }
        }
#endif
#ifdef __SSE2__
        // A block holding neither a line feed nor the skipped byte is copied whole.
        const __m128i vFeed = _mm_set1_epi8('\n');
        const __m128i vSkip = _mm_set1_epi8(chSkip);
        while (pEnd - pIn >= 16) {
            const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn));
            const __m128i vHit =
                _mm_or_si128(_mm_cmpeq_epi8(vBlock, vFeed), _mm_cmpeq_epi8(vBlock, vSkip));
            if (_mm_movemask_epi8(vHit) != 0) {
                copyBytes(pIn + 16);
                continue;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), vBlock);
            pIn += 16;
            pOut += 16;
        }
#endif
        copyBytes(pEnd);
        nUsed = static_cast<std::size_t>(pOut - buffer.data());
        svText.remove_prefix(nPiece);
    }
    if (nUsed >= kBufferSize / 2) Flush();
    return *this;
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

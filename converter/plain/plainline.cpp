// The plain-line shortcuts, with vector versions for machines that shuffle
// bytes (SSSE3), 32 bytes at a time where they have AVX2 too, and
// table-driven versions for every other machine.
#include "converter/plain/plainline.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "util/bytecompact.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Per byte: its upper-case form in the low bits and a flag for the bytes
// kept (all but the space).
constexpr unsigned kKeepFlag = 0x100;

struct UpperTable {
    std::array<std::uint16_t, 256> entry{};
    UpperTable() {
        for (unsigned n = 0; n < 256; ++n) {
            unsigned nEntry = n >= 'a' && n <= 'z' ? n - 'a' + 'A' : n;
            if (n != ' ') nEntry |= kKeepFlag;
            entry[n] = static_cast<std::uint16_t>(nEntry);
        }
    }
};

const UpperTable kUpper;

bool IsLineMarker(char ch) {
    return ch == '[' || ch == ']' || ch == '/' || ch == '=';
}

#ifdef __SSE2__
// The bytes of a block that are "[", "]", "/" or "=", one bit each.
inline unsigned MarkerMask(__m128i vBlock) {
    const __m128i vMarker = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8('[')),
                                                      _mm_cmpeq_epi8(vBlock, _mm_set1_epi8(']'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8('/')),
                                                      _mm_cmpeq_epi8(vBlock, _mm_set1_epi8('='))));
    return static_cast<unsigned>(_mm_movemask_epi8(vMarker));
}
#endif

// One byte of a run of lines: `chNext` is the byte after it, or a space at
// the end of the run.
char* CopyLineByte(char ch, char chNext, char* pOut) {
    const unsigned nEntry = kUpper.entry[static_cast<unsigned char>(ch)];
    *pOut = static_cast<char>(nEntry);
    const bool bDropped = ch == '\n' || (ch == '\r' && chNext == '\n');
    return pOut + ((nEntry & kKeepFlag) != 0 && !bDropped);
}

char* CopyUpperBytes(const char* pIn, const char* pEnd, char* pOut) {
    for (; pIn < pEnd; ++pIn) {
        const unsigned nEntry = kUpper.entry[static_cast<unsigned char>(*pIn)];
        *pOut = static_cast<char>(nEntry);
        pOut += (nEntry & kKeepFlag) != 0;
    }
    return pOut;
}

// Where a copy of leading plain lines stands: the next byte to read, the end
// of the copy, and the start of the line being read with where its copy
// starts, to go back to when the line turns out to hold a marker.
struct LineCopy {
    const char* pIn;
    char* pOut;
    const char* pLineIn;
    char* pLineOut;
};

// Copies byte by byte up to `pEnd`; true when it stopped at a marker.
bool CopyLeadingBytes(LineCopy& copy, const char* pEnd) {
    for (; copy.pIn < pEnd; ++copy.pIn) {
        const char ch = *copy.pIn;
        if (IsLineMarker(ch)) return true;
        copy.pOut = CopyLineByte(ch, copy.pIn + 1 < pEnd ? copy.pIn[1] : ' ', copy.pOut);
        if (ch == '\n') {
            copy.pLineIn = copy.pIn + 1;
            copy.pLineOut = copy.pOut;
        }
    }
    return false;
}

#ifdef QUILLBEAT_HAVE_SSSE3_PATH

// The block upper-cased: 'a' to 'z' move to the 26 lowest signed byte values,
// where one comparison finds them.
__attribute__((target("ssse3"))) inline __m128i UpperBlock(__m128i vBlock) {
    const __m128i vShifted = _mm_add_epi8(vBlock, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
    const __m128i vLower = _mm_cmplt_epi8(vShifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    return _mm_sub_epi8(vBlock, _mm_and_si128(vLower, _mm_set1_epi8(0x20)));
}

__attribute__((target("ssse3"))) char* CopyUpperSsse3(const char* pIn, std::size_t nSize,
                                                      char* pOut) {
    const char* const pEnd = pIn + nSize;
    for (; pEnd - pIn >= 16; pIn += 16) {
        const __m128i vUpper = UpperBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn)));
        const unsigned nDrop =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vUpper, _mm_set1_epi8(' '))));
        pOut = bytecompact::StoreKept(vUpper, ~nDrop & 0xffff, pOut);
    }
    return CopyUpperBytes(pIn, pEnd, pOut);
}

__attribute__((target("ssse3"))) bool CopyLeadingSsse3(LineCopy& copy, const char* pEnd) {
    const __m128i vFeed = _mm_set1_epi8('\n');
    // The byte after the block is read too, to know whether a carriage
    // return at its end stands before a line feed.
    for (; pEnd - copy.pIn > 16; copy.pIn += 16) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy.pIn));
        const __m128i vNext = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy.pIn + 1));
        const __m128i vUpper = UpperBlock(vBlock);
        const __m128i vFeeds = _mm_cmpeq_epi8(vBlock, vFeed);
        const __m128i vReturn = _mm_and_si128(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8('\r')),
                                              _mm_cmpeq_epi8(vNext, vFeed));
        const __m128i vDrop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(vUpper, _mm_set1_epi8(' ')), vFeeds), vReturn);
        const unsigned nKeep = ~static_cast<unsigned>(_mm_movemask_epi8(vDrop)) & 0xffff;
        const unsigned nFeeds = static_cast<unsigned>(_mm_movemask_epi8(vFeeds));
        const unsigned nMarkers = MarkerMask(vBlock);
        if (nMarkers != 0) {
            // The lines that end in this block before the marker are still taken.
            const unsigned nFeedsBefore = nFeeds & ((1u << __builtin_ctz(nMarkers)) - 1);
            if (nFeedsBefore != 0) {
                const int nLast = 31 - __builtin_clz(nFeedsBefore);
                copy.pLineOut =
                    bytecompact::StoreKept(vUpper, nKeep & ((2u << nLast) - 1), copy.pOut);
                copy.pLineIn = copy.pIn + nLast + 1;
            }
            return true;
        }
        char* const pBlockOut = copy.pOut;
        copy.pOut = bytecompact::StoreKept(vUpper, nKeep, copy.pOut);
        // The last line feed of the block, if any, starts a new line.
        const int nLast = 31 - __builtin_clz(nFeeds | 1);
        const unsigned nKeptToFeed = nKeep & ((2u << nLast) - 1);
        char* const pFeedOut = pBlockOut + bytecompact::kTable.count[nKeptToFeed & 0xff] +
                               bytecompact::kTable.count[nKeptToFeed >> 8];
        if (nFeeds != 0) {
            copy.pLineIn = copy.pIn + nLast + 1;
            copy.pLineOut = pFeedOut;
        }
    }
    return CopyLeadingBytes(copy, pEnd);
}

// The same with 32-byte blocks.
__attribute__((target("avx2"))) inline __m256i UpperBlock32(__m256i vBlock) {
    const __m256i vShifted =
        _mm256_add_epi8(vBlock, _mm256_set1_epi8(static_cast<char>(0x80 - 'a')));
    const __m256i vLower =
        _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + 26)), vShifted);
    return _mm256_sub_epi8(vBlock, _mm256_and_si256(vLower, _mm256_set1_epi8(0x20)));
}

__attribute__((target("avx2"))) inline __m256i Load32(const char* pBytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pBytes));
}

__attribute__((target("avx2"))) char* CopyUpperAvx2(const char* pIn, std::size_t nSize,
                                                    char* pOut) {
    const char* const pEnd = pIn + nSize;
    for (; pEnd - pIn >= 32; pIn += 32) {
        const __m256i vBlock = Load32(pIn);
        const unsigned nDrop = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(vBlock, _mm256_set1_epi8(' '))));
        pOut = bytecompact::StoreKept32(UpperBlock32(vBlock), ~nDrop, pOut);
    }
    // The upper halves cleared before 16-byte code runs, which is slow while
    // they are not.
    _mm256_zeroupper();
    return CopyUpperSsse3(pIn, static_cast<std::size_t>(pEnd - pIn), pOut);
}

__attribute__((target("avx2,popcnt"))) bool CopyLeadingAvx2(LineCopy& copy, const char* pEnd) {
    const __m256i vFeed = _mm256_set1_epi8('\n');
    for (; pEnd - copy.pIn > 32; copy.pIn += 32) {
        const __m256i vBlock = Load32(copy.pIn);
        const __m256i vNext = Load32(copy.pIn + 1);
        const __m256i vFeeds = _mm256_cmpeq_epi8(vBlock, vFeed);
        const __m256i vReturn = _mm256_and_si256(_mm256_cmpeq_epi8(vBlock, _mm256_set1_epi8('\r')),
                                                 _mm256_cmpeq_epi8(vNext, vFeed));
        const __m256i vDrop = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(vBlock, _mm256_set1_epi8(' ')), vFeeds), vReturn);
        const __m256i vMarker =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(vBlock, _mm256_set1_epi8('[')),
                                            _mm256_cmpeq_epi8(vBlock, _mm256_set1_epi8(']'))),
                            _mm256_or_si256(_mm256_cmpeq_epi8(vBlock, _mm256_set1_epi8('/')),
                                            _mm256_cmpeq_epi8(vBlock, _mm256_set1_epi8('='))));
        const unsigned nKeep = ~static_cast<unsigned>(_mm256_movemask_epi8(vDrop));
        const unsigned nFeeds = static_cast<unsigned>(_mm256_movemask_epi8(vFeeds));
        const unsigned nMarkers = static_cast<unsigned>(_mm256_movemask_epi8(vMarker));
        const __m256i vUpper = UpperBlock32(vBlock);
        if (nMarkers != 0) {
            // The lines that end in this block before the marker are still taken.
            const unsigned nFeedsBefore = nFeeds & ((1u << __builtin_ctz(nMarkers)) - 1);
            if (nFeedsBefore != 0) {
                const int nLast = 31 - __builtin_clz(nFeedsBefore);
                copy.pLineOut =
                    bytecompact::StoreKept32(vUpper, nKeep & ((2u << nLast) - 1), copy.pOut);
                copy.pLineIn = copy.pIn + nLast + 1;
            }
            _mm256_zeroupper();
            return true;
        }
        char* const pBlockOut = copy.pOut;
        copy.pOut = bytecompact::StoreKept32(vUpper, nKeep, copy.pOut);
        if (nFeeds != 0) {
            // The last line feed of the block starts a new line; the mask
            // up to it is all ones when it is the block's last byte.
            const int nLast = 31 - __builtin_clz(nFeeds);
            copy.pLineIn = copy.pIn + nLast + 1;
            copy.pLineOut = pBlockOut + __builtin_popcount(nKeep & ((2u << nLast) - 1));
        }
    }
    _mm256_zeroupper();
    return CopyLeadingSsse3(copy, pEnd);
}

#endif

}  // namespace

char* CopyUpperWithoutSpaces(const char* pIn, std::size_t nSize, char* pOut) {
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    if (bytecompact::HaveAvx2()) return CopyUpperAvx2(pIn, nSize, pOut);
    if (bytecompact::HaveSsse3()) return CopyUpperSsse3(pIn, nSize, pOut);
#endif
    return CopyUpperBytes(pIn, pIn + nSize, pOut);
}

char* CopyLeadingPlainLines(const char* pIn, std::size_t nSize, char* pOut, std::size_t& nTaken) {
    LineCopy copy{pIn, pOut, pIn, pOut};
    bool bMarker = false;
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    if (bytecompact::HaveAvx2()) {
        bMarker = CopyLeadingAvx2(copy, pIn + nSize);
    } else if (bytecompact::HaveSsse3()) {
        bMarker = CopyLeadingSsse3(copy, pIn + nSize);
    } else
#endif
    {
        bMarker = CopyLeadingBytes(copy, pIn + nSize);
    }
    if (bMarker) {
        nTaken = static_cast<std::size_t>(copy.pLineIn - pIn);
        return copy.pLineOut;
    }
    nTaken = nSize;
    return copy.pOut;
}

bool HoldsLineMarker(const char* pIn, std::size_t nSize) {
#ifdef __SSE2__
    auto blockHolds = [](const char* pBlock) {
        return MarkerMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlock))) != 0;
    };
    if (nSize >= 16) {
        for (std::size_t nPos = 0; nPos + 16 <= nSize; nPos += 16) {
            if (blockHolds(pIn + nPos)) return true;
        }
        // The last block overlaps the one before it.
        return blockHolds(pIn + nSize - 16);
    }
#endif
    for (std::size_t nPos = 0; nPos < nSize; ++nPos) {
        if (IsLineMarker(pIn[nPos])) return true;
    }
    return false;
}

std::size_t PlainLinesLength(const char* pIn, std::size_t nSize, std::size_t& nLines) {
    // One walk: the line feeds before the first marker are counted, and the
    // length ends after the last of them.
    nLines = 0;
    std::size_t nLength = 0;
    std::size_t nPos = 0;
#if defined(QUILLBEAT_HAVE_SSSE3_PATH) && defined(__SSE2__)
    for (; nPos + 16 <= nSize; nPos += 16) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + nPos));
        const unsigned nMarkers = MarkerMask(vBlock);
        unsigned nFeeds =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8('\n'))));
        if (nMarkers != 0) nFeeds &= (1u << __builtin_ctz(nMarkers)) - 1;
        if (nFeeds != 0) {
            nLines +=
                bytecompact::kTable.count[nFeeds & 0xff] + bytecompact::kTable.count[nFeeds >> 8];
            nLength = nPos + static_cast<std::size_t>(32 - __builtin_clz(nFeeds));
        }
        if (nMarkers != 0) return nLength;
    }
#endif
    for (; nPos < nSize && !IsLineMarker(pIn[nPos]); ++nPos) {
        if (pIn[nPos] == '\n') {
            ++nLines;
            nLength = nPos + 1;
        }
    }
    return nLength;
}

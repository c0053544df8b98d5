// The plain-line shortcuts, with vector versions for machines that shuffle
// bytes (SSSE3) and table-driven versions for every other machine.
#include "converter/plainline.h"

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

char* CopyLineBytes(const char* pIn, const char* pEnd, char* pOut) {
    for (; pIn < pEnd; ++pIn) pOut = CopyLineByte(*pIn, pIn + 1 < pEnd ? pIn[1] : ' ', pOut);
    return pOut;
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

__attribute__((target("ssse3"))) char* CopyLinesSsse3(const char* pIn, std::size_t nSize,
                                                      char* pOut) {
    const char* const pEnd = pIn + nSize;
    const __m128i vFeed = _mm_set1_epi8('\n');
    // The byte after the block is read too, to know whether a carriage
    // return at its end stands before a line feed.
    for (; pEnd - pIn > 16; pIn += 16) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn));
        const __m128i vNext = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + 1));
        const __m128i vUpper = UpperBlock(vBlock);
        const __m128i vReturn = _mm_and_si128(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8('\r')),
                                              _mm_cmpeq_epi8(vNext, vFeed));
        const __m128i vDrop = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(vUpper, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(vBlock, vFeed)),
            vReturn);
        const unsigned nDrop = static_cast<unsigned>(_mm_movemask_epi8(vDrop));
        pOut = bytecompact::StoreKept(vUpper, ~nDrop & 0xffff, pOut);
    }
    return CopyLineBytes(pIn, pEnd, pOut);
}

#endif

}  // namespace

std::size_t FindLineMarker(const char* pIn, std::size_t nSize) {
    std::size_t nPos = 0;
#ifdef __SSE2__
    for (; nPos + 16 <= nSize; nPos += 16) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + nPos));
        const __m128i vMarker =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8('[')),
                                      _mm_cmpeq_epi8(vBlock, _mm_set1_epi8(']'))),
                         _mm_or_si128(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8('/')),
                                      _mm_cmpeq_epi8(vBlock, _mm_set1_epi8('='))));
        const unsigned nMask = static_cast<unsigned>(_mm_movemask_epi8(vMarker));
        if (nMask != 0) return nPos + static_cast<std::size_t>(__builtin_ctz(nMask));
    }
#endif
    for (; nPos < nSize; ++nPos) {
        if (IsLineMarker(pIn[nPos])) return nPos;
    }
    return nSize;
}

char* CopyUpperWithoutSpaces(const char* pIn, std::size_t nSize, char* pOut) {
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    if (bytecompact::HaveSsse3()) return CopyUpperSsse3(pIn, nSize, pOut);
#endif
    return CopyUpperBytes(pIn, pIn + nSize, pOut);
}

char* CopyPlainLines(const char* pIn, std::size_t nSize, char* pOut) {
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    if (bytecompact::HaveSsse3()) return CopyLinesSsse3(pIn, nSize, pOut);
#endif
    return CopyLineBytes(pIn, pIn + nSize, pOut);
}

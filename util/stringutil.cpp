// Byte-string helpers. Only the space is blank and only ASCII letters change
// case, so results never depend on the locale.
#include "util/stringutil.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "util/bytecompact.h"
#include "util/bytescan.h"

void trim(std::string& str) {
    const std::string::size_type nLast = str.find_last_not_of(' ');
    if (nLast == std::string::npos) {
        str.clear();
        return;
    }
    str.erase(nLast + 1);
    str.erase(0, str.find_first_not_of(' '));
}

void charcase(std::string& str, CharCase charCase) {
    // The length never changes, so the bytes are converted where they stand;
    // the loops have no branches so that they vectorize.
    const unsigned char nFirst = charCase == UPPERCASE ? 'a' : 'A';
    const int nShift = charCase == UPPERCASE ? 'A' - 'a' : 'a' - 'A';
    for (char& ch : str) {
        const unsigned char nChar = static_cast<unsigned char>(ch);
        const bool bLetter = static_cast<unsigned char>(nChar - nFirst) < 26;
        ch = static_cast<char>(nChar + (bLetter ? nShift : 0));
    }
}

namespace {

#ifdef QUILLBEAT_HAVE_SSSE3_PATH
// Moves the bytes other than `chChar` of the whole blocks from `nPos` on to
// `nKept` on; returns where the blocks end, `nKept` where the kept bytes do.
__attribute__((target("ssse3"))) std::string::size_type RemoveBlocksSsse3(
    char* pText, std::string::size_type nPos, std::string::size_type nSize,
    std::string::size_type& nKept, char chChar) {
    const __m128i vChar = _mm_set1_epi8(chChar);
    char* pOut = pText + nKept;
    for (; nPos + 16 <= nSize; nPos += 16) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pText + nPos));
        const unsigned nDrop =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vBlock, vChar)));
        pOut = bytecompact::StoreKept(vBlock, ~nDrop & 0xffff, pOut);
    }
    nKept = static_cast<std::string::size_type>(pOut - pText);
    return nPos;
}

// The same, 32 bytes at a time.
__attribute__((target("avx2"))) std::string::size_type RemoveBlocksAvx2(
    char* pText, std::string::size_type nPos, std::string::size_type nSize,
    std::string::size_type& nKept, char chChar) {
    const __m256i vChar = _mm256_set1_epi8(chChar);
    char* pOut = pText + nKept;
    for (; nPos + 32 <= nSize; nPos += 32) {
        const __m256i vBlock = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pText + nPos));
        const unsigned nDrop =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(vBlock, vChar)));
        pOut = bytecompact::StoreKept32(vBlock, ~nDrop, pOut);
    }
    // The upper halves cleared before 16-byte code runs, which is slow while
    // they are not.
    _mm256_zeroupper();
    nKept = static_cast<std::string::size_type>(pOut - pText);
    return nPos;
}
#endif

}  // namespace

void remove(std::string& str, char chChar) {
    const std::string::size_type nFirst = str.find(chChar);
    if (nFirst == std::string::npos) return;
    char* pText = &str[0];
    const std::string::size_type nSize = str.size();
    std::string::size_type nKept = nFirst;
    std::string::size_type nPos = nFirst + 1;
    auto keepBytes = [&](std::string::size_type nEnd) {
        for (; nPos < nEnd; ++nPos) {
            const char ch = pText[nPos];
            pText[nKept] = ch;
            nKept += ch != chChar;
        }
    };
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    // Every block is compacted with one shuffle per half. A block is written
    // at or before the place it was read from, its scratch bytes inside it.
    if (bytecompact::HaveAvx2()) nPos = RemoveBlocksAvx2(pText, nPos, nSize, nKept, chChar);
    if (bytecompact::HaveSsse3()) {
        nPos = RemoveBlocksSsse3(pText, nPos, nSize, nKept, chChar);
    }
#endif
    // A block without the character moves as a whole; the character is
    // usually sparse, so most blocks do. Blocks are only ever written at or
    // before the place they were read from.
#ifdef __SSE2__
    const __m128i vChar = _mm_set1_epi8(chChar);
    while (nPos + 16 <= nSize) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pText + nPos));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(vBlock, vChar)) != 0) {
            keepBytes(nPos + 16);
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pText + nKept), vBlock);
        nKept += 16;
        nPos += 16;
    }
#endif
    while (nPos + 8 <= nSize) {
        std::uint64_t nWord;
        std::memcpy(&nWord, pText + nPos, sizeof nWord);
        if (bytescan::MatchMask(nWord, chChar) != 0) {
            keepBytes(nPos + 8);
            continue;
        }
        std::memcpy(pText + nKept, &nWord, sizeof nWord);
        nKept += 8;
        nPos += 8;
    }
    keepBytes(nSize);
    str.resize(nKept);
}

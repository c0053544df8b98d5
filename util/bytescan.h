// Fast searches for one byte value in a text, eight bytes at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace bytescan {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;

/// A mask with the high bit set in exactly the bytes of `nWord` equal to `chByte`.
inline std::uint64_t MatchMask(std::uint64_t nWord, char chByte) {
    const std::uint64_t nX = nWord ^ (kOnes * static_cast<unsigned char>(chByte));
    // High bit of each byte set where that byte of nX is zero.
    return ~(((nX & kLow7) + kLow7) | nX | kLow7);
}

/// Eight bytes with the first of them in the lowest bits, on every machine.
inline std::uint64_t LoadWord(const char* pBytes) {
    std::uint64_t nWord;
    std::memcpy(&nWord, pBytes, sizeof nWord);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    nWord = __builtin_bswap64(nWord);
#endif
    return nWord;
}

/// Calls `fn(nPos)` for every position, from left to right, that holds
/// `chByte` when the scan reaches it. `fn` may change the text at and after
/// `nPos` without changing its length, as long as it never writes `chByte`:
/// a byte it turns into something else is then no longer visited.
template <class Fn>
void ForEach(std::string& strText, char chByte, Fn fn) {
    const std::size_t nSize = strText.size();
    std::size_t nBase = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time where the machine has the vector unit, four
    // blocks to one mask: whether a block holds the byte is hard to predict,
    // and one loop over the matches of 64 bytes guesses wrong less often.
    const __m128i vByte = _mm_set1_epi8(chByte);
    auto blockMask = [&vByte](const char* pBlock) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlock));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vBlock, vByte))));
    };
    for (; nBase + 64 <= nSize; nBase += 64) {
        const char* const pChunk = strText.data() + nBase;
        std::uint64_t nMask = blockMask(pChunk) | blockMask(pChunk + 16) << 16 |
                              blockMask(pChunk + 32) << 32 | blockMask(pChunk + 48) << 48;
        while (nMask != 0) {
            const std::size_t nPos = nBase + static_cast<std::size_t>(__builtin_ctzll(nMask));
            nMask &= nMask - 1;
            // Checked again: `fn` may have changed the byte since the mask was made.
            if (strText[nPos] == chByte) fn(nPos);
        }
    }
    for (; nBase + 16 <= nSize; nBase += 16) {
        const __m128i vBlock =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(strText.data() + nBase));
        unsigned nMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vBlock, vByte)));
        while (nMask != 0) {
            const std::size_t nPos = nBase + static_cast<std::size_t>(__builtin_ctz(nMask));
            nMask &= nMask - 1;
            // Checked again: `fn` may have changed the byte since the mask was made.
            if (strText[nPos] == chByte) fn(nPos);
        }
    }
#endif
    for (; nBase + 8 <= nSize; nBase += 8) {
        std::uint64_t nMask = MatchMask(LoadWord(strText.data() + nBase), chByte);
        while (nMask != 0) {
            // The lowest set bit is the leftmost byte. The byte is checked
            // again because `fn` may have changed it since the mask was made.
            const std::size_t nPos = nBase + static_cast<std::size_t>(__builtin_ctzll(nMask)) / 8;
            nMask &= nMask - 1;
            if (strText[nPos] == chByte) fn(nPos);
        }
    }
    for (; nBase < nSize; ++nBase) {
        if (strText[nBase] == chByte) fn(nBase);
    }
}

/// The position of the last `chByte` in the `nSize` bytes at `pText`, or
/// std::string::npos; sixteen or eight bytes at a time from the end.
inline std::size_t FindLast(const char* pText, std::size_t nSize, char chByte) {
    std::size_t nEnd = nSize;
#ifdef __SSE2__
    const __m128i vByte = _mm_set1_epi8(chByte);
    for (; nEnd >= 16; nEnd -= 16) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pText + nEnd - 16));
        const unsigned nMask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vBlock, vByte)));
        if (nMask != 0) return nEnd - 16 + static_cast<std::size_t>(31 - __builtin_clz(nMask));
    }
#endif
    for (; nEnd >= 8; nEnd -= 8) {
        const std::uint64_t nMask = MatchMask(LoadWord(pText + nEnd - 8), chByte);
        // The highest set bit is the rightmost byte.
        if (nMask != 0) return nEnd - 8 + static_cast<std::size_t>(63 - __builtin_clzll(nMask)) / 8;
    }
    while (nEnd > 0) {
        if (pText[--nEnd] == chByte) return nEnd;
    }
    return std::string::npos;
}

}  // namespace bytescan

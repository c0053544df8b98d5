// Deleting bytes from a sixteen-byte block with one byte shuffle per half,
// for processors that have it (SSSE3); callers keep a portable path.
#pragma once

#include <array>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define QUILLBEAT_HAVE_SSSE3_PATH 1
#include <immintrin.h>

namespace bytecompact {

/// For every 8-bit mask of kept bytes: the positions of the kept bytes in
/// order, as a byte shuffle, and how many there are.
struct Table {
    std::array<std::uint64_t, 256> shuffle{};
    std::array<std::uint8_t, 256> count{};
    Table();
};

extern const Table kTable;

/// True when the processor can run the functions below.
bool HaveSsse3();

/// Stores the bytes of `vBlock` whose bits are set in `nKeep` (bit n for byte
/// n) at `pOut`, in order, and returns the end. Up to 8 bytes after the end
/// are written as scratch.
__attribute__((target("ssse3"))) inline char* StoreKept(__m128i vBlock, unsigned nKeep,
                                                        char* pOut) {
    const unsigned nLow = nKeep & 0xff;
    const unsigned nHigh = (nKeep >> 8) & 0xff;
    const __m128i vLow = _mm_cvtsi64_si128(static_cast<long long>(kTable.shuffle[nLow]));
    const __m128i vHigh = _mm_add_epi8(
        _mm_cvtsi64_si128(static_cast<long long>(kTable.shuffle[nHigh])), _mm_set1_epi8(8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut), _mm_shuffle_epi8(vBlock, vLow));
    pOut += kTable.count[nLow];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut), _mm_shuffle_epi8(vBlock, vHigh));
    return pOut + kTable.count[nHigh];
}

}  // namespace bytecompact

#endif

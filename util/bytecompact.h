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
/// True when the processor also has the 32-byte vector unit (AVX2) and the
/// bit count instruction, for the callers' 32-byte paths.
bool HaveAvx2();
/// Lets the 32-byte paths run where the processor has them (the default) or
/// not, so that tests can try the 16-byte paths on any machine.
void AllowAvx2(bool bAllow);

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

/// Like `StoreKept` for a 32-byte block; up to 8 bytes after the end are
/// written as scratch.
__attribute__((target("avx2"))) inline char* StoreKept32(__m256i vBlock, unsigned nKeep,
                                                         char* pOut) {
    pOut = StoreKept(_mm256_castsi256_si128(vBlock), nKeep & 0xffff, pOut);
    return StoreKept(_mm256_extracti128_si256(vBlock, 1), nKeep >> 16, pOut);
}

}  // namespace bytecompact

#endif

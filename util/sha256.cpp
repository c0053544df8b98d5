// SHA-256 as FIPS 180-4 gives it: 64-byte blocks, each compressed into eight
// 32-bit words of state.
#include "util/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define QUILLBEAT_SHA_INSTRUCTIONS 1
#endif

namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `nBits` must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
inline std::uint32_t RotateRight(std::uint32_t nValue, int nBits) {
    return (nValue >> nBits) | (nValue << (32 - nBits));
}

#ifdef QUILLBEAT_SHA_INSTRUCTIONS
// The SHA extensions with the SSSE3 and SSE4.1 shuffles they are used with.
bool HasShaInstructions() {
    unsigned nA = 0, nB = 0, nC = 0, nD = 0;
    if (!__get_cpuid(1, &nA, &nB, &nC, &nD)) return false;
    // Leaf 1 reports SSSE3 in ECX bit 9 and SSE4.1 in bit 19; leaf 7 reports the SHA extensions in
    // EBX bit 29. All three are needed, as the compression mixes their instructions.
    const bool bShuffles = (nC & (1u << 9)) != 0 && (nC & (1u << 19)) != 0;
    if (!bShuffles || !__get_cpuid_count(7, 0, &nA, &nB, &nC, &nD)) return false;
    return (nB & (1u << 29)) != 0;
}

// The state is held as ABEF and CDGH, as the round instruction takes it; each
// instruction does two rounds.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithShaInstructions(
    std::uint32_t* pState, const unsigned char* pBlocks, std::size_t nBlocks) {
    // Reverses the bytes within each 32-bit lane, since message words are big-endian: bytes 61 62
    // 63 80 load as 0x80636261 and become 0x61626380.
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pState));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pState + 4));
    // Register names read from the highest lane down, so a load of a, b, c, d is `dcba`. The
    // shuffles swap or reverse lanes until the halves can be joined as ABEF and CDGH.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; nBlocks > 0; --nBlocks, pBlocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i words[4];
        for (int i = 0; i < 4; ++i) {
            words[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlocks + 16 * i)), byteOrder);
        }
        for (int nGroup = 0; nGroup < 16; ++nGroup) {
            // `words` is a ring of the last sixteen schedule words, and `current` is the oldest
            // four. Group 4 replaces w[0..3] with w[16..19]; the align by 4 bytes supplies
            // w[9..12], the words seven places back.
            __m128i& current = words[nGroup % 4];
            if (nGroup >= 4) {
                // The next four words of the schedule from the sixteen before.
                const __m128i next = words[(nGroup + 1) % 4];
                const __m128i third = words[(nGroup + 2) % 4];
                const __m128i last = words[(nGroup + 3) % 4];
                current = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(current, next),
                                                             _mm_alignr_epi8(last, third, 4)),
                                               last);
            }
            __m128i message = _mm_add_epi32(
                current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * nGroup)));
            // Two rounds turn the old ABEF into the new CDGH, so only one half is computed and the
            // variables trade roles. The second call trades them back, leaving each name right at
            // the end of the group.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            // The round instruction reads only the low two words of `message`, so the high two are
            // moved down for the second pair of rounds.
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the rearrangement at the top, so that `pState` is again a to h in memory order, as
    // the portable code keeps it.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pState), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pState + 4), hgfe);
}
#endif

}  // namespace

Sha256::Sha256(bool bProcessorInstructions)
    : state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
#ifdef QUILLBEAT_SHA_INSTRUCTIONS
    // The processor is asked once per process. The argument can only turn the instructions off,
    // never force them on where they are lacking.
    static const bool bHas = HasShaInstructions();
    bShaInstructions = bProcessorInstructions && bHas;
#else
    static_cast<void>(bProcessorInstructions);
#endif
}

// A count of 0 is allowed and leaves the state alone; Update relies on this when less than a whole
// block is left.
void Sha256::CompressBlocks(const unsigned char* pBlocks, std::size_t nBlocks) {
    if (bShaInstructions) {
#ifdef QUILLBEAT_SHA_INSTRUCTIONS
        CompressWithShaInstructions(state.data(), pBlocks, nBlocks);
        return;
#endif
    }
    for (; nBlocks > 0; --nBlocks, pBlocks += 64) Compress(pBlocks);
}

void Sha256::Compress(const unsigned char* pBlock) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Each byte is widened before its shift: as a plain int, a byte of 0x80 or more shifted by
        // 24 would not fit.
        w[i] = (std::uint32_t{pBlock[4 * i]} << 24) | (std::uint32_t{pBlock[4 * i + 1]} << 16) |
               (std::uint32_t{pBlock[4 * i + 2]} << 8) | std::uint32_t{pBlock[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 =
            RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // Sums wrap modulo 2^32, as the algorithm requires. For example, w[16] is built from w[0],
        // w[1], w[9] and w[14].
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + ch + kRound[i] + w[i];
        const std::uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + maj;
        // The order matters: each variable is copied on before it is overwritten, and `e` takes
        // the old `d` before `d` changes.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Between calls `nBlockUsed` stays below the block size. With 64-byte blocks, 100 bytes leave 36
// waiting; 30 more first give 28 to fill that block, which is compressed, and the last 2 are kept.
void Sha256::Update(const char* pData, std::size_t nSize) {
    const auto* pBytes = reinterpret_cast<const unsigned char*>(pData);
    nTotal += nSize;
    if (nBlockUsed != 0) {
        const std::size_t nTake = std::min(nSize, block.size() - nBlockUsed);
        std::memcpy(block.data() + nBlockUsed, pBytes, nTake);
        nBlockUsed += nTake;
        pBytes += nTake;
        nSize -= nTake;
        // Still short of a block: going on would reach the end with `nSize` 0 and reset
        // `nBlockUsed`, losing the bytes just gathered.
        if (nBlockUsed < block.size()) return;
        CompressBlocks(block.data(), 1);
        nBlockUsed = 0;
    }
    // Whole blocks are compressed where they lie.
    const std::size_t nWhole = nSize / block.size();
    CompressBlocks(pBytes, nWhole);
    pBytes += nWhole * block.size();
    nSize -= nWhole * block.size();
    std::memcpy(block.data(), pBytes, nSize);
    nBlockUsed = nSize;
}

// Pads through Update itself, so the state is used up: a second call, or more data afterwards,
// would hash on from the padded message.
std::string Sha256::FinishHex() {
    // Taken before the padding, because Update adds the padding bytes to `nTotal` too.
    const std::uint64_t nBits = nTotal * 8;
    const char chPad = static_cast<char>(0x80);
    // A 3-byte message gets 0x80, then 52 zeros up to 56, and the length fills the block. With 60
    // bytes, the zeros run through the end of this block and on to 56 in the next.
    Update(&chPad, 1);
    const char chZero = 0;
    while (nBlockUsed != 56) Update(&chZero, 1);
    char szLength[8];
    // The length goes in big-endian, so 24 bits end in the byte 0x18. These eight bytes complete
    // the block, which makes Update compress it.
    for (int i = 0; i < 8; ++i) szLength[i] = static_cast<char>((nBits >> (56 - 8 * i)) & 0xff);
    Update(szLength, sizeof szLength);
    static const char kHex[] = "0123456789abcdef";
    std::string strHex;
    strHex.reserve(64);
    for (const std::uint32_t nWord : state) {
        // Highest four bits first, with leading zeros kept, so each word gives eight digits:
        // 0x0000000a becomes "0000000a".
        for (int nShift = 28; nShift >= 0; nShift -= 4) strHex += kHex[(nWord >> nShift) & 0xf];
    }
    return strHex;
}

// The shuffle table for block-wise byte deletion.
#include "util/bytecompact.h"

#ifdef QUILLBEAT_HAVE_SSSE3_PATH

namespace bytecompact {

// Fills the table that packs the kept bytes of an 8-byte half to its front, and tells callers
// which vector paths they may take.
Table::Table() {
    for (unsigned nMask = 0; nMask < 256; ++nMask) {
        std::uint64_t nShuffle = 0;
        unsigned nCount = 0;
        for (unsigned nBit = 0; nBit < 8; ++nBit) {
            // Each kept position takes the next free byte, lowest first: mask 5 (bits 0 and 2)
            // gives shuffle 0x0200 and count 2.
            if (nMask & (1u << nBit)) nShuffle |= std::uint64_t{nBit} << (8 * nCount++);
        }
        shuffle[nMask] = nShuffle;
        count[nMask] = static_cast<std::uint8_t>(nCount);
    }
}

const Table kTable;

bool HaveSsse3() {
    static const bool bHave = __builtin_cpu_supports("ssse3");
    return bHave;
}

namespace {

const bool bHaveAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
bool bAvx2Allowed = true;

}  // namespace

bool HaveAvx2() {
    return bHaveAvx2 && bAvx2Allowed;
}

void AllowAvx2(bool bAllow) {
    bAvx2Allowed = bAllow;
}

}  // namespace bytecompact

#endif

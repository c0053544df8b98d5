// Block-wise versions of four filters, 16 bytes at a time with a byte-by-byte
// path for the edges of the text and for machines without the vector unit,
// and the join, the length dots and the octave runs in one pass of 32-byte
// blocks on processors with AVX2.
//
// Why one pass over blocks gives the walk's result: a tie is dropped on the
// byte before it, which is never a tie-turned-space that could matter (a tie
// and a space both keep the next tie); a length dot reads the three bytes
// before it, where a dot and a space are both neither a digit nor an L; an
// octave-down reads the byte after it, which the walk has not changed yet.
#include "converter/plain/blockfilters.h"

#include <cstdint>
#include <cstring>

#include "converter/plain/volumelimit.h"
#include "util/bytecompact.h"
#include "util/bytescan.h"
#include "util/stringutil.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using Pos = std::string::size_type;

// The first block starts here, so that every block can read three bytes back;
// the last one ends a byte before the end, so that it can read one ahead.
[[maybe_unused]] constexpr Pos kHead = 16;

bool DropsTie(const std::string& strText, Pos nPos) {
    if (strText[nPos] != '&' || nPos == 0) return false;
    const char chBefore = strText[nPos - 1];
    return IsAsciiAlpha(chBefore) || chBefore == '.';
}

bool DropsDot(const std::string& strText, Pos nPos) {
    if (strText[nPos] != '.' || nPos < 2) return false;
    char chNote = strText[nPos - 2];
    if (IsAsciiDigit(chNote)) chNote = nPos >= 3 ? strText[nPos - 3] : '1';
    return (chNote == 'L' || chNote == 'l') && IsAsciiDigit(strText[nPos - 1]);
}

bool DropsOctave(const std::string& strText, Pos nPos) {
    return strText[nPos] == '<' && nPos + 1 < strText.size() && strText[nPos + 1] == '<';
}

template <class Decide>
void DecideBytes(std::string& strText, Pos nFrom, Pos nTo, Decide decide) {
    for (Pos nPos = nFrom; nPos < nTo; ++nPos) {
        if (decide(strText, nPos)) strText[nPos] = ' ';
    }
}

#ifdef __SSE2__
// Bytes of `v` that lie in [chFirst, chFirst + nCount).
inline __m128i InRange(__m128i v, char chFirst, int nCount) {
    const __m128i vShifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - chFirst)));
    return _mm_cmplt_epi8(vShifted, _mm_set1_epi8(static_cast<char>(-128 + nCount)));
}
inline __m128i Digits(__m128i v) {
    return InRange(v, '0', 10);
}
inline __m128i Letters(__m128i v) {
    return InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26);
}
inline __m128i Equal(__m128i v, char ch) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(ch));
}
inline __m128i Load(const char* pBytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBytes));
}

// A block and the bytes around it, as the text was before the pass changed it:
// `vBack[n]` starts n + 1 bytes before the block, `vAhead` one byte after.
struct Window {
    __m128i vBack[3];
    __m128i vBlock;
    __m128i vAhead;
};

// Applies `drops` (a mask of the bytes to blank in a window's block) to every
// block from kHead on, and `decide` to the bytes around them. Each block is
// loaded once, before any store could touch it, and the neighbours are taken
// from the blocks next to it; every block is stored back, changed or not, so
// that no branch depends on the text.
template <class Drops, class Decide>
void DecideBlocks(std::string& strText, Drops drops, Decide decide) {
    const Pos nSize = strText.size();
    if (nSize < kHead + 32) {
        DecideBytes(strText, 0, nSize, decide);
        return;
    }
    DecideBytes(strText, 0, kHead, decide);
    char* const pText = &strText[0];
    const __m128i vSpace = _mm_set1_epi8(' ');
    __m128i vPrevious = Load(pText + kHead - 16);
    __m128i vCurrent = Load(pText + kHead);
    Pos nPos = kHead;
    for (; nPos + 32 <= nSize; nPos += 16) {
        const __m128i vNext = Load(pText + nPos + 16);
        Window window;
        window.vBack[0] = _mm_or_si128(_mm_slli_si128(vCurrent, 1), _mm_srli_si128(vPrevious, 15));
        window.vBack[1] = _mm_or_si128(_mm_slli_si128(vCurrent, 2), _mm_srli_si128(vPrevious, 14));
        window.vBack[2] = _mm_or_si128(_mm_slli_si128(vCurrent, 3), _mm_srli_si128(vPrevious, 13));
        window.vBlock = vCurrent;
        window.vAhead = _mm_or_si128(_mm_srli_si128(vCurrent, 1), _mm_slli_si128(vNext, 15));
        const __m128i vDrop = drops(window);
        const __m128i vResult =
            _mm_or_si128(_mm_and_si128(vDrop, vSpace), _mm_andnot_si128(vDrop, vCurrent));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pText + nPos), vResult);
        vPrevious = vCurrent;
        vCurrent = vNext;
    }
    DecideBytes(strText, nPos, nSize, decide);
}

__m128i LengthDots(const Window& window) {
    const __m128i vBlock = window.vBlock;
    const __m128i vDigit = window.vBack[0];
    const __m128i vNote = window.vBack[1];
    const __m128i vFar = window.vBack[2];
    const __m128i vL1 = _mm_or_si128(Equal(vNote, 'L'), Equal(vNote, 'l'));
    const __m128i vL2 =
        _mm_and_si128(Digits(vNote), _mm_or_si128(Equal(vFar, 'L'), Equal(vFar, 'l')));
    return _mm_and_si128(_mm_and_si128(Equal(vBlock, '.'), Digits(vDigit)), _mm_or_si128(vL1, vL2));
}

__m128i OctaveRuns(const Window& window) {
    return _mm_and_si128(Equal(window.vBlock, '<'), Equal(window.vAhead, '<'));
}
#endif

// One tie of the walk, at `nPos`, as the text stands when the walk reaches it.
void CombineAt(std::string& strText, Pos nPos) {
    if (nPos < 2) {
        strText[nPos] = ' ';
        return;
    }
    const char chFirstNote = strText[nPos - 2];
    const char chFirstDigit = strText[nPos - 1];
    const char chSecondNote = CharAt(strText, nPos + 1, '1');
    const char chSecondDigit = CharAt(strText, nPos + 2, ' ');
    if (IsAsciiDigit(chFirstDigit) && IsAsciiAlpha(chFirstNote) && IsAsciiDigit(chSecondDigit) &&
        IsAsciiAlpha(chSecondNote) && chFirstNote == chSecondNote &&
        chFirstDigit == chSecondDigit) {
        int nDigit = chFirstDigit - '0';
        if (chFirstDigit != '1') nDigit /= 2;
        // The note, the one-digit length and three spaces: five characters,
        // so the text keeps its length.
        strText[nPos - 1] = static_cast<char>('0' + nDigit);
        strText[nPos] = ' ';
        strText[nPos + 1] = ' ';
        strText[nPos + 2] = ' ';
    } else {
        strText[nPos] = ' ';
    }
}

bool DropsDotOrOctave(const std::string& strText, Pos nPos) {
    return DropsDot(strText, nPos) || DropsOctave(strText, nPos);
}

#ifdef QUILLBEAT_HAVE_SSSE3_PATH
// The length dots and the octave runs 32 bytes at a time, as DecideBlocks
// does it: each block is loaded once, and the bytes before and after it are
// taken from the blocks next to it, as the text was before the pass.
__attribute__((target("avx2"))) inline __m256i Equal32(__m256i v, char ch) {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(ch));
}
__attribute__((target("avx2"))) inline __m256i Digits32(__m256i v) {
    const __m256i vShifted = _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80 - '0')));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + 10)), vShifted);
}
__attribute__((target("avx2"))) inline __m256i Load32(const char* pBytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pBytes));
}

// Per byte, all ones where its bit of `nMask` is set.
__attribute__((target("avx2"))) inline __m256i ExpandMask(unsigned nMask) {
    const __m256i vBytes =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(nMask)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i vBit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(vBytes, vBit), vBit);
}
__attribute__((target("avx2"))) inline __m256i Letters32(__m256i v) {
    const __m256i vShifted = _mm256_add_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)),
                                             _mm256_set1_epi8(static_cast<char>(0x80 - 'a')));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + 26)), vShifted);
}
// The bytes before each byte of `vCurrent`: `vBefore` holds the last half of
// the block before it and the first half of `vCurrent`.
template <int kBack>
__attribute__((target("avx2"))) inline __m256i Back(__m256i vCurrent, __m256i vBefore) {
    return _mm256_alignr_epi8(vCurrent, vBefore, 16 - kBack);
}
template <int kAhead>
__attribute__((target("avx2"))) inline __m256i Ahead(__m256i vCurrent, __m256i vAfter) {
    return _mm256_alignr_epi8(vAfter, vCurrent, kAhead);
}
__attribute__((target("avx2"))) inline __m256i LengthDots32(__m256i vBlock, __m256i vDigit,
                                                            __m256i vNote, __m256i vFar) {
    // "L" or "l": the letter with its case bit set.
    const __m256i vCase = _mm256_set1_epi8(0x20);
    const __m256i vL1 = Equal32(_mm256_or_si256(vNote, vCase), 'l');
    const __m256i vL2 =
        _mm256_and_si256(Digits32(vNote), Equal32(_mm256_or_si256(vFar, vCase), 'l'));
    return _mm256_and_si256(_mm256_and_si256(Equal32(vBlock, '.'), Digits32(vDigit)),
                            _mm256_or_si256(vL1, vL2));
}

// The ties, the length dots and the octave runs, 32 bytes at a time. A join
// reads the two bytes before its tie and the two after it, and blanks the two
// after it: the walk's result is the joins found on the text as it stands
// before them, but for a join three bytes after one made, which finds its
// notes blanked. The blanks a block's last joins make in the next block are
// carried over to it, and the length dots are found on the blocks as the ties
// left them. Before the text stands a block of spaces and after it spaces
// too, which read as the bytes outside the text read to the walks: neither a
// note, a digit, an "L" nor a "<".
struct stTiedBlocks {
    __m256i vPreviousResult;
    // The blanks the joins of the block before make in the next one.
    unsigned nCarried;
};

// One block, `vCurrent`, with the block after it as the text was before the
// pass; `pBefore` is the byte before the block, in memory, or null at the
// start. Returns the block as the three filters leave it.
__attribute__((target("avx2"), always_inline)) inline __m256i CombineBlock(stTiedBlocks& state,
                                                                           __m256i vCurrent,
                                                                           __m256i vNext,
                                                                           char* pBefore) {
    const __m256i vSpace = _mm256_set1_epi8(' ');
    const __m256i vText = _mm256_blendv_epi8(vCurrent, vSpace, ExpandMask(state.nCarried));
    const __m256i vBefore = _mm256_permute2x128_si256(state.vPreviousResult, vText, 0x21);
    const __m256i vAfter = _mm256_permute2x128_si256(vText, vNext, 0x21);
    const __m256i vFirstNote = Back<2>(vText, vBefore);
    const __m256i vFirstDigit = Back<1>(vText, vBefore);
    const __m256i vSecondNote = Ahead<1>(vText, vAfter);
    const __m256i vSecondDigit = Ahead<2>(vText, vAfter);
    const __m256i vTies = Equal32(vText, '&');
    const __m256i vJoins = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_and_si256(vTies, _mm256_cmpeq_epi8(vFirstNote, vSecondNote)),
            _mm256_and_si256(_mm256_cmpeq_epi8(vFirstDigit, vSecondDigit), Letters32(vFirstNote))),
        _mm256_and_si256(Digits32(vFirstDigit), Letters32(vSecondNote)));
    unsigned nJoins = static_cast<unsigned>(_mm256_movemask_epi8(vJoins));
    if ((nJoins & (nJoins << 3)) != 0) {
        // A join three bytes after one made finds its notes blanked.
        for (unsigned nBits = nJoins; nBits != 0; nBits &= nBits - 1) {
            const int nBit = __builtin_ctz(nBits);
            if (nBit >= 3 && (nJoins >> (nBit - 3) & 1u) != 0) nJoins &= ~(1u << nBit);
        }
    }
    const unsigned nTies = static_cast<unsigned>(_mm256_movemask_epi8(vTies));
    const std::uint64_t nJoinBlanks =
        (static_cast<std::uint64_t>(nJoins) << 1) | (static_cast<std::uint64_t>(nJoins) << 2);
    // The first digit of a join becomes half of it; a "1" stays.
    const __m256i vHalf = _mm256_add_epi8(
        _mm256_and_si256(_mm256_srli_epi16(_mm256_sub_epi8(vText, _mm256_set1_epi8('0')), 1),
                         _mm256_set1_epi8(0x7f)),
        _mm256_set1_epi8('0'));
    const __m256i vDigits = _mm256_blendv_epi8(vHalf, vText, Equal32(vText, '1'));
    __m256i vTied =
        _mm256_blendv_epi8(vText, vSpace, ExpandMask(nTies | static_cast<unsigned>(nJoinBlanks)));
    vTied = _mm256_blendv_epi8(vTied, vDigits, ExpandMask(nJoins >> 1));
    if ((nJoins & 1u) != 0 && pBefore != nullptr) {
        // The first digit of this join is the last byte of the block before.
        *pBefore = *pBefore == '1' ? '1' : static_cast<char>('0' + (*pBefore - '0') / 2);
    }
    state.nCarried = static_cast<unsigned>(nJoinBlanks >> 32);
    // The length dots read the text as the ties left it; the octave runs
    // read only "<", which no tie changes.
    const __m256i vTiedBefore = _mm256_permute2x128_si256(state.vPreviousResult, vTied, 0x21);
    const __m256i vDots = LengthDots32(vTied, Back<1>(vTied, vTiedBefore),
                                       Back<2>(vTied, vTiedBefore), Back<3>(vTied, vTiedBefore));
    const __m256i vOctaves =
        _mm256_and_si256(Equal32(vTied, '<'), Equal32(Ahead<1>(vCurrent, vAfter), '<'));
    const __m256i vResult = _mm256_blendv_epi8(vTied, vSpace, _mm256_or_si256(vDots, vOctaves));
    state.vPreviousResult = vResult;
    return vResult;
}

__attribute__((target("avx2"))) void CombineDotsOctavesAvx2(std::string& strText) {
    const Pos nSize = strText.size();
    char* const pText = &strText[0];
    stTiedBlocks state{_mm256_set1_epi8(' '), 0};
    Pos nPos = 0;
    if (nSize >= 64) {
        __m256i vCurrent = Load32(pText);
        for (; nPos + 64 <= nSize; nPos += 32) {
            const __m256i vNext = Load32(pText + nPos + 32);
            const __m256i vResult =
                CombineBlock(state, vCurrent, vNext, nPos > 0 ? pText + nPos - 1 : nullptr);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pText + nPos), vResult);
            vCurrent = vNext;
        }
    }
    // The rest, under 64 bytes, in a copy with spaces after it.
    char szRest[96];
    const Pos nRest = nSize - nPos;
    std::memcpy(szRest, pText + nPos, nRest);
    std::memset(szRest + nRest, ' ', sizeof szRest - nRest);
    for (Pos nBlock = 0; nBlock < nRest; nBlock += 32) {
        char* const pBefore =
            nBlock > 0 ? szRest + nBlock - 1 : (nPos > 0 ? pText + nPos - 1 : nullptr);
        const __m256i vResult =
            CombineBlock(state, Load32(szRest + nBlock), Load32(szRest + nBlock + 32), pBefore);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(szRest + nBlock), vResult);
    }
    std::memcpy(pText + nPos, szRest, nRest);
    // The upper halves cleared before 16-byte code runs, which is slow while
    // they are not.
    _mm256_zeroupper();
}

// The volumes of the 32-byte block at `pBlock`, whose bits of `nVolumes` are
// its "V" bytes, as the walk that follows the joins finds them: the text as
// the joins left it stands at `pBlock` and for 32 bytes after the block, with
// spaces past its end, which read as the bytes outside the text read to the
// walk. A volume writes at most three bytes after its "V", never a "V".
inline void LimitVolumes(char* pBlock, unsigned nVolumes) {
    for (; nVolumes != 0; nVolumes &= nVolumes - 1) {
        char* const pVolume = pBlock + __builtin_ctz(nVolumes);
        WriteVolumeLimit(pVolume, LimitOfVolume([pVolume](int nAfter) { return pVolume[nAfter]; }));
    }
}

// What the volumes of a block write into the first three bytes of the next:
// one bit for each byte, blanked, made a "1" or made a "5".
struct stVolumeSpill {
    unsigned nBlanks = 0;
    unsigned nOnes = 0;
    unsigned nFives = 0;
};

__attribute__((target("avx2"), always_inline)) inline __m256i Write(__m256i vText, unsigned nMask,
                                                                    char ch) {
    return _mm256_blendv_epi8(vText, _mm256_set1_epi8(ch), ExpandMask(nMask));
}

// Per byte of a and b, both digits: the two-digit number "ab" is above 15.
__attribute__((target("avx2"), always_inline)) inline __m256i Above15(__m256i vA, __m256i vB) {
    return _mm256_or_si256(
        _mm256_cmpgt_epi8(vA, _mm256_set1_epi8('1')),
        _mm256_and_si256(Equal32(vA, '1'), _mm256_cmpgt_epi8(vB, _mm256_set1_epi8('5'))));
}

// The volumes of `vWaiting`, no two of whose "V" bytes stand side by side,
// with `vAfter` the block after it as the joins left it; what they write into
// `vAfter` goes to `spill`. No volume then reads a byte that another writes: a volume writes
// after its "V" only when the byte two after it is a digit, and the byte three
// after it only when that is a digit too. The value is read as the walk reads
// it: one, two or three digits, or after a blank or a sign the digits after
// it, a minus making it negative.
__attribute__((target("avx2"), always_inline)) inline __m256i LimitVolumesOfBlock(
    __m256i vWaiting, __m256i vAfter, stVolumeSpill& spill) {
    const __m256i vAcross = _mm256_permute2x128_si256(vWaiting, vAfter, 0x21);
    const __m256i vFirst = Ahead<1>(vWaiting, vAcross);
    const __m256i vSecond = Ahead<2>(vWaiting, vAcross);
    const __m256i vThird = Ahead<3>(vWaiting, vAcross);
    const __m256i vActs = _mm256_and_si256(Equal32(vWaiting, 'V'), Digits32(vSecond));
    const __m256i vThree = _mm256_and_si256(vActs, Digits32(vThird));
    const __m256i vSecondThird = Above15(vSecond, vThird);
    // First a digit: two digits above 15, or three with a first above 0 or
    // a 0 and the two others above 15.
    const __m256i vDigitFirst = _mm256_and_si256(
        Digits32(vFirst),
        _mm256_blendv_epi8(
            Above15(vFirst, vSecond),
            _mm256_or_si256(_mm256_cmpgt_epi8(vFirst, _mm256_set1_epi8('0')), vSecondThird),
            vThree));
    // First a blank (the C library's: space, tab to carriage return) or a
    // plus: the two digits after it, when there are two.
    const __m256i vBlank =
        _mm256_or_si256(_mm256_or_si256(Equal32(vFirst, ' '), Equal32(vFirst, '+')),
                        _mm256_and_si256(_mm256_cmpgt_epi8(vFirst, _mm256_set1_epi8('\t' - 1)),
                                         _mm256_cmpgt_epi8(_mm256_set1_epi8('\r' + 1), vFirst)));
    const __m256i vSignFirst = _mm256_and_si256(_mm256_and_si256(vBlank, vThree), vSecondThird);
    const __m256i vLimited = _mm256_and_si256(vActs, _mm256_or_si256(vDigitFirst, vSignFirst));
    const std::uint64_t nThree = static_cast<unsigned>(_mm256_movemask_epi8(vThree));
    const std::uint64_t nLimited = static_cast<unsigned>(_mm256_movemask_epi8(vLimited));
    const std::uint64_t nBlanks = nThree << 3;
    const std::uint64_t nOnes = nLimited << 1;
    const std::uint64_t nFives = nLimited << 2;
    spill.nBlanks = static_cast<unsigned>(nBlanks >> 32);
    spill.nOnes = static_cast<unsigned>(nOnes >> 32);
    spill.nFives = static_cast<unsigned>(nFives >> 32);
    vWaiting = Write(vWaiting, static_cast<unsigned>(nBlanks), ' ');
    vWaiting = Write(vWaiting, static_cast<unsigned>(nOnes), '1');
    return Write(vWaiting, static_cast<unsigned>(nFives), '5');
}

// The one pass: each block goes through the joins, the length dots and the
// octave runs as CombineBlock makes them, and waits in the second half of a
// window of 64 bytes for the block after it, into which its volumes read and
// write; then its volumes are limited and its spaces deleted on the way out.
// The last byte of the waiting block is where a join at the start of the next
// block halves its digit. Returns the end of the output.
__attribute__((target("avx2"), always_inline)) inline char* PassBlock(stTiedBlocks& tied,
                                                                      stVolumeSpill& spill,
                                                                      char* pWindow,
                                                                      __m256i vCurrent,
                                                                      __m256i vNext, char* pOut) {
    const __m256i vResult = CombineBlock(tied, vCurrent, vNext, pWindow + 63);
    __m256i vWaiting = _mm256_load_si256(reinterpret_cast<const __m256i*>(pWindow + 32));
    if ((spill.nBlanks | spill.nOnes | spill.nFives) != 0) {
        vWaiting = Write(vWaiting, spill.nBlanks, ' ');
        vWaiting = Write(vWaiting, spill.nOnes, '1');
        vWaiting = Write(vWaiting, spill.nFives, '5');
        spill = stVolumeSpill{};
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(pWindow + 32), vResult);
    const unsigned nVolumes = static_cast<unsigned>(_mm256_movemask_epi8(Equal32(vWaiting, 'V')));
    if (nVolumes != 0) {
        if ((nVolumes & (nVolumes >> 1)) == 0) {
            vWaiting = LimitVolumesOfBlock(vWaiting, vResult, spill);
        } else {
            // Two side by side: the second reads what the first writes, and
            // the walk's order decides, byte by byte.
            _mm256_store_si256(reinterpret_cast<__m256i*>(pWindow), vWaiting);
            LimitVolumes(pWindow, nVolumes);
            vWaiting = _mm256_load_si256(reinterpret_cast<const __m256i*>(pWindow));
        }
    }
    const unsigned nSpaces = static_cast<unsigned>(_mm256_movemask_epi8(Equal32(vWaiting, ' ')));
    return bytecompact::StoreKept32(vWaiting, ~nSpaces, pOut);
}

__attribute__((target("avx2,popcnt"))) char* FilterInOnePassAvx2(const char* pIn, std::size_t nSize,
                                                                 char* pOut) {
    stTiedBlocks tied{_mm256_set1_epi8(' '), 0};
    stVolumeSpill spill;
    // The first block waiting is the block of spaces before the text: it
    // gives nothing. The window's last 32 bytes are room for a volume at the
    // end of its second half to read.
    alignas(32) char szWindow[96];
    std::memset(szWindow, ' ', sizeof szWindow);
    const __m256i vTilde = _mm256_set1_epi8('~');
    __m256i vTildes = _mm256_setzero_si256();
    Pos nPos = 0;
    if (nSize >= 64) {
        __m256i vCurrent = Load32(pIn);
        for (; nPos + 64 <= nSize; nPos += 32) {
            const __m256i vNext = Load32(pIn + nPos + 32);
            // A tilde leaves the section to the chain: no more work is done.
            const __m256i vHere = _mm256_cmpeq_epi8(vCurrent, vTilde);
            if (_mm256_testz_si256(vHere, vHere) == 0) {
                _mm256_zeroupper();
                return nullptr;
            }
            pOut = PassBlock(tied, spill, szWindow, vCurrent, vNext, pOut);
            vCurrent = vNext;
        }
    }
    // The rest, under 64 bytes, from a copy with spaces after it.
    alignas(32) char szRest[96];
    const Pos nRest = nSize - nPos;
    std::memcpy(szRest, pIn + nPos, nRest);
    std::memset(szRest + nRest, ' ', sizeof szRest - nRest);
    for (Pos nBlock = 0; nBlock < nRest; nBlock += 32) {
        const __m256i vCurrent = Load32(szRest + nBlock);
        vTildes = _mm256_or_si256(vTildes, _mm256_cmpeq_epi8(vCurrent, vTilde));
        pOut = PassBlock(tied, spill, szWindow, vCurrent, Load32(szRest + nBlock + 32), pOut);
    }
    // The last block waits for nothing but the spaces after the text.
    pOut = PassBlock(tied, spill, szWindow, _mm256_set1_epi8(' '), _mm256_set1_epi8(' '), pOut);
    const bool bTilde = _mm256_testz_si256(vTildes, vTildes) == 0;
    _mm256_zeroupper();
    return bTilde ? nullptr : pOut;
}

__attribute__((target("avx2"))) void DropLengthDotsAndOctaveRunsAvx2(std::string& strText) {
    constexpr Pos kHead32 = 32;
    const Pos nSize = strText.size();
    DecideBytes(strText, 0, kHead32, DropsDotOrOctave);
    char* const pText = &strText[0];
    const __m256i vSpace = _mm256_set1_epi8(' ');
    __m256i vPrevious = Load32(pText);
    __m256i vCurrent = Load32(pText + kHead32);
    Pos nPos = kHead32;
    for (; nPos + 64 <= nSize; nPos += 32) {
        const __m256i vNext = Load32(pText + nPos + 32);
        // The halves that lie across the block's edges: the last of the
        // previous block with the first of this one, the last of this one
        // with the first of the next.
        const __m256i vBefore = _mm256_permute2x128_si256(vPrevious, vCurrent, 0x21);
        const __m256i vAfter = _mm256_permute2x128_si256(vCurrent, vNext, 0x21);
        const __m256i vDigit = _mm256_alignr_epi8(vCurrent, vBefore, 15);
        const __m256i vNote = _mm256_alignr_epi8(vCurrent, vBefore, 14);
        const __m256i vFar = _mm256_alignr_epi8(vCurrent, vBefore, 13);
        const __m256i vAhead = _mm256_alignr_epi8(vAfter, vCurrent, 1);
        // "L" or "l": the letter with its case bit set.
        const __m256i vCase = _mm256_set1_epi8(0x20);
        const __m256i vL1 = Equal32(_mm256_or_si256(vNote, vCase), 'l');
        const __m256i vL2 =
            _mm256_and_si256(Digits32(vNote), Equal32(_mm256_or_si256(vFar, vCase), 'l'));
        const __m256i vDots = _mm256_and_si256(
            _mm256_and_si256(Equal32(vCurrent, '.'), Digits32(vDigit)), _mm256_or_si256(vL1, vL2));
        const __m256i vOctaves = _mm256_and_si256(Equal32(vCurrent, '<'), Equal32(vAhead, '<'));
        const __m256i vDrop = _mm256_or_si256(vDots, vOctaves);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pText + nPos),
                            _mm256_blendv_epi8(vCurrent, vSpace, vDrop));
        vPrevious = vCurrent;
        vCurrent = vNext;
    }
    _mm256_zeroupper();
    DecideBytes(strText, nPos, nSize, DropsDotOrOctave);
}
#endif

}  // namespace

void CombineTiedNotes(std::string& strText) {
    bytescan::ForEach(strText, '&', [&strText](Pos nPos) { CombineAt(strText, nPos); });
}

void CombineTiedNotesAndDropDotsAndOctaves(std::string& strText) {
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    if (!strText.empty() && bytecompact::HaveAvx2()) {
        CombineDotsOctavesAvx2(strText);
        return;
    }
#endif
    CombineTiedNotes(strText);
    DropLengthDotsAndShortenOctaveRuns(strText);
}

char* FilterInOnePass(const char* pIn, std::size_t nSize, char* pOut) {
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    if (bytecompact::HaveAvx2()) return FilterInOnePassAvx2(pIn, nSize, pOut);
#endif
    static_cast<void>(pIn);
    static_cast<void>(nSize);
    static_cast<void>(pOut);
    return nullptr;
}

void DropTiesAfterNotes(std::string& strText) {
#ifdef __SSE2__
    DecideBlocks(
        strText,
        [](const Window& window) {
            const __m128i vBefore = window.vBack[0];
            return _mm_and_si128(Equal(window.vBlock, '&'),
                                 _mm_or_si128(Letters(vBefore), Equal(vBefore, '.')));
        },
        DropsTie);
#else
    DecideBytes(strText, 0, strText.size(), DropsTie);
#endif
}

void DropLengthDots(std::string& strText) {
#ifdef __SSE2__
    DecideBlocks(strText, LengthDots, DropsDot);
#else
    DecideBytes(strText, 0, strText.size(), DropsDot);
#endif
}

void ShortenOctaveRuns(std::string& strText) {
#ifdef __SSE2__
    DecideBlocks(strText, OctaveRuns, DropsOctave);
#else
    DecideBytes(strText, 0, strText.size(), DropsOctave);
#endif
}

void DropLengthDotsAndShortenOctaveRuns(std::string& strText) {
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    if (strText.size() >= 96 && bytecompact::HaveAvx2()) {
        DropLengthDotsAndOctaveRunsAvx2(strText);
        return;
    }
#endif
#ifdef __SSE2__
    DecideBlocks(
        strText,
        [](const Window& window) { return _mm_or_si128(LengthDots(window), OctaveRuns(window)); },
        DropsDotOrOctave);
#else
    DecideBytes(strText, 0, strText.size(), DropsDotOrOctave);
#endif
}

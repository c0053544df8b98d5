// Block-wise versions of three filters, with a byte-by-byte path for the
// edges of the text and for machines without the vector unit.
//
// Why one pass over blocks gives the walk's result: a tie is dropped on the
// byte before it, which is never a tie-turned-space that could matter (a tie
// and a space both keep the next tie); a length dot reads the three bytes
// before it, where a dot and a space are both neither a digit nor an L; an
// octave-down reads the byte after it, which the walk has not changed yet.
#include "converter/blockfilters.h"

#include "util/bytecompact.h"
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
    DecideBytes(strText, nPos, nSize, DropsDotOrOctave);
}
#endif

}  // namespace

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

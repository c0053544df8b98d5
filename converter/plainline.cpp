// Plain-line copying, with a vector version for machines that shuffle bytes
// (SSSE3) and a table-driven version for every other machine.
#include "converter/plainline.h"

#include <array>
#include <cstdint>

#include "util/bytecompact.h"

namespace {

// Per byte: its upper-case form in the low bits, a flag for the bytes that
// make a line more than plain MML, and a flag for the bytes kept (all but the
// space).
constexpr unsigned kSpecialFlag = 0x100;
constexpr unsigned kKeepFlag = 0x200;

struct PlainLineTable {
    std::array<std::uint16_t, 256> entry{};
    PlainLineTable() {
        for (unsigned n = 0; n < 256; ++n) {
            unsigned nEntry = n >= 'a' && n <= 'z' ? n - 'a' + 'A' : n;
            if (n == '[' || n == ']' || n == '/' || n == '=') nEntry |= kSpecialFlag;
            if (n != ' ') nEntry |= kKeepFlag;
            entry[n] = static_cast<std::uint16_t>(nEntry);
        }
    }
};

const PlainLineTable kPlainLine;

char* CopyPlainBytes(const char* pIn, const char* pEnd, char* pOut) {
    unsigned nSpecial = 0;
    for (; pIn < pEnd; ++pIn) {
        const unsigned nEntry = kPlainLine.entry[static_cast<unsigned char>(*pIn)];
        nSpecial |= nEntry;
        *pOut = static_cast<char>(nEntry);
        pOut += (nEntry & kKeepFlag) != 0;
    }
    return (nSpecial & kSpecialFlag) != 0 ? nullptr : pOut;
}

#ifdef QUILLBEAT_HAVE_SSSE3_PATH

__attribute__((target("ssse3"))) char* CopyPlainLineSsse3(const char* pIn, std::size_t nSize,
                                                          char* pOut) {
    const char* const pEnd = pIn + nSize;
    const __m128i vShift = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
    const __m128i vLetters = _mm_set1_epi8(static_cast<char>(-128 + 26));
    const __m128i vCase = _mm_set1_epi8(0x20);
    const __m128i vSpace = _mm_set1_epi8(' ');
    __m128i vSpecial = _mm_setzero_si128();
    for (; pEnd - pIn >= 16; pIn += 16) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn));
        vSpecial = _mm_or_si128(
            vSpecial, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8('[')),
                                                _mm_cmpeq_epi8(vBlock, _mm_set1_epi8(']'))),
                                   _mm_or_si128(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8('/')),
                                                _mm_cmpeq_epi8(vBlock, _mm_set1_epi8('=')))));
        // 'a' to 'z' move to the 26 lowest signed byte values.
        const __m128i vLower = _mm_cmplt_epi8(_mm_add_epi8(vBlock, vShift), vLetters);
        const __m128i vUpper = _mm_sub_epi8(vBlock, _mm_and_si128(vLower, vCase));
        const unsigned nKeep =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vUpper, vSpace))) & 0xffff;
        pOut = bytecompact::StoreKept(vUpper, nKeep, pOut);
    }
    if (_mm_movemask_epi8(vSpecial) != 0) return nullptr;
    return CopyPlainBytes(pIn, pEnd, pOut);
}

#endif

}  // namespace

char* CopyPlainLine(const char* pIn, std::size_t nSize, char* pOut) {
#ifdef QUILLBEAT_HAVE_SSSE3_PATH
    if (bytecompact::HaveSsse3()) return CopyPlainLineSsse3(pIn, nSize, pOut);
#endif
    return CopyPlainBytes(pIn, pIn + nSize, pOut);
}

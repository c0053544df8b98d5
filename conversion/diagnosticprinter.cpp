// The diagnostic printer. A source line is shown as a terminal can show it:
// a tab moves to the next multiple of eight, valid UTF-8 passes (East Asian
// wide characters take two columns), and every other byte that is not
// printable ASCII is shown as <XX>. A long line is cut to a window around
// the column, marked with "..." where it is cut.
#include "conversion/diagnosticprinter.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The bytes shown on either side of the column of a long line.
constexpr std::size_t kWindowBefore = 60;
constexpr std::size_t kWindowAfter = 60;
constexpr long kTabStop = 8;
constexpr long kLineNumberWidth = 5;

// Writes `nValue` in decimal, right-aligned in `nWidth` columns.
char* WriteNumber(char* pOut, long nValue, long nWidth = 0) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), nValue);
    const long nDigits = static_cast<long>(result.ptr - digits.data());
    for (; nWidth > nDigits; --nWidth) *pOut++ = ' ';
    std::memcpy(pOut, digits.data(), static_cast<std::size_t>(nDigits));
    return pOut + nDigits;
}

char* WriteText(char* pOut, std::string_view svText) {
    std::memcpy(pOut, svText.data(), svText.size());
    return pOut + svText.size();
}

// Per byte of `nWord`, the high bit set when the byte is not printable
// ASCII (space to tilde): above 127, below 32, or 127. No sum carries into
// the next byte.
inline std::uint64_t UnprintableMask(std::uint64_t nWord) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    const std::uint64_t nLow = nWord & kLow7;
    return (nWord & kHigh) | (~(nLow + kOnes * 0x60) & kHigh) | ((nLow + kOnes) & kHigh);
}

// The length of the run of printable ASCII bytes that starts `svBytes`,
// found sixteen bytes at a time where the machine has the vector unit.
std::size_t PrintableRun(std::string_view svBytes) {
    const std::size_t nSize = svBytes.size();
    std::size_t nPos = 0;
#ifdef __SSE2__
    // As signed bytes, everything below the space (bytes above 127 included)
    // compares less than it; 127 is the one printable-looking byte left.
    auto firstUnprintable = [&svBytes](std::size_t nAt) {
        const __m128i vBlock =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(svBytes.data() + nAt));
        const __m128i vBad = _mm_or_si128(_mm_cmplt_epi8(vBlock, _mm_set1_epi8(0x20)),
                                          _mm_cmpeq_epi8(vBlock, _mm_set1_epi8(0x7F)));
        const unsigned nBad = static_cast<unsigned>(_mm_movemask_epi8(vBad));
        return nBad == 0 ? std::size_t{16} : static_cast<std::size_t>(__builtin_ctz(nBad));
    };
    if (nSize >= 16) {
        for (; nPos + 16 <= nSize; nPos += 16) {
            const std::size_t nRun = firstUnprintable(nPos);
            if (nRun < 16) return nPos + nRun;
        }
        if (nPos == nSize) return nSize;
        // The last block overlaps the one before it, which was printable.
        return nSize - 16 + firstUnprintable(nSize - 16);
    }
#endif
    for (; nPos + 8 <= nSize; nPos += 8) {
        std::uint64_t nWord;
        std::memcpy(&nWord, svBytes.data() + nPos, sizeof nWord);
        if (UnprintableMask(nWord) != 0) break;
    }
    while (nPos < nSize && static_cast<unsigned char>(svBytes[nPos]) >= 0x20 &&
           static_cast<unsigned char>(svBytes[nPos]) < 0x7F) {
        ++nPos;
    }
    return nPos;
}

char* WriteHex(char* pOut, unsigned char chByte) {
    static const char kDigits[] = "0123456789ABCDEF";
    pOut[0] = '<';
    pOut[1] = kDigits[chByte >> 4];
    pOut[2] = kDigits[chByte & 15];
    pOut[3] = '>';
    return pOut + 4;
}

// The length of the valid UTF-8 sequence of two to four bytes at `pBytes`,
// with its code point, or 0.
std::size_t Utf8Sequence(const unsigned char* pBytes, std::size_t nLeft, std::uint32_t& nCode) {
    const unsigned char chLead = pBytes[0];
    std::size_t nLength = 0;
    std::uint32_t nMin = 0;
    if (chLead >= 0xC2 && chLead <= 0xDF) {
        nLength = 2;
        nCode = chLead & 0x1F;
        nMin = 0x80;
    } else if (chLead >= 0xE0 && chLead <= 0xEF) {
        nLength = 3;
        nCode = chLead & 0x0F;
        nMin = 0x800;
    } else if (chLead >= 0xF0 && chLead <= 0xF4) {
        nLength = 4;
        nCode = chLead & 0x07;
        nMin = 0x10000;
    } else {
        return 0;
    }
    if (nLength > nLeft) return 0;
    for (std::size_t n = 1; n < nLength; ++n) {
        if ((pBytes[n] & 0xC0) != 0x80) return 0;
        nCode = (nCode << 6) | (pBytes[n] & 0x3F);
    }
    const bool bSurrogate = nCode >= 0xD800 && nCode <= 0xDFFF;
    // C1 control characters are no more printable than C0 ones.
    const bool bControl = nCode < 0xA0;
    if (nCode < nMin || nCode > 0x10FFFF || bSurrogate || bControl) return 0;
    return nLength;
}

bool IsWide(std::uint32_t nCode) {
    return (nCode >= 0x1100 && nCode <= 0x115F) || (nCode >= 0x2E80 && nCode <= 0xA4CF) ||
           (nCode >= 0xAC00 && nCode <= 0xD7A3) || (nCode >= 0xF900 && nCode <= 0xFAFF) ||
           (nCode >= 0xFE30 && nCode <= 0xFE4F) || (nCode >= 0xFF00 && nCode <= 0xFF60) ||
           (nCode >= 0xFFE0 && nCode <= 0xFFE6) || (nCode >= 0x20000 && nCode <= 0x3FFFD);
}

// Writes `svBytes` as a terminal can show them; `nColumns` counts the
// columns of the shown line and grows by what is written. With `bExpandTabs`
// false a tab is shown as <09>, for text that stands in a line of its own.
// Writes at most eight bytes per byte.
char* WriteVisible(char* pOut, std::string_view svBytes, long& nColumns, bool bExpandTabs) {
    const auto* const pBytes = reinterpret_cast<const unsigned char*>(svBytes.data());
    std::size_t nPos = 0;
    while (nPos < svBytes.size()) {
        // Plain printable ASCII is copied in runs.
        const std::size_t nRun = PrintableRun(svBytes.substr(nPos));
        if (nRun > 0) {
            std::memcpy(pOut, svBytes.data() + nPos, nRun);
            pOut += nRun;
            nColumns += static_cast<long>(nRun);
            nPos += nRun;
            continue;
        }
        const unsigned char chByte = pBytes[nPos];
        std::uint32_t nCode = 0;
        const std::size_t nLength =
            chByte >= 0x80 ? Utf8Sequence(pBytes + nPos, svBytes.size() - nPos, nCode) : 0;
        if (chByte == '\t' && bExpandTabs) {
            const long nSpaces = kTabStop - nColumns % kTabStop;
            std::memset(pOut, ' ', static_cast<std::size_t>(nSpaces));
            pOut += nSpaces;
            nColumns += nSpaces;
            ++nPos;
        } else if (nLength > 0) {
            pOut = WriteText(pOut, svBytes.substr(nPos, nLength));
            nColumns += IsWide(nCode) ? 2 : 1;
            nPos += nLength;
        } else {
            pOut = WriteHex(pOut, chByte);
            nColumns += 4;
            ++nPos;
        }
    }
    return pOut;
}

// The bytes of the source line that are shown: all of a short line, a
// window around the column of a long one.
std::string_view ShownWindow(std::string_view svSourceLine, std::size_t nColumn) {
    if (svSourceLine.size() <= kWindowBefore + kWindowAfter) return svSourceLine;
    const std::size_t nEnd = std::min(svSourceLine.size(), nColumn + kWindowAfter);
    const std::size_t nStart =
        std::min(nColumn > kWindowBefore ? nColumn - kWindowBefore : 0, nEnd);
    return svSourceLine.substr(nStart, nEnd - nStart);
}

}  // namespace

stShownLine ShownPart(const stDiagnostic& diagnostic, std::string_view svSourceLine) {
    const std::size_t nColumn =
        std::min(static_cast<std::size_t>(diagnostic.nColumn > 0 ? diagnostic.nColumn - 1 : 0),
                 svSourceLine.size());
    const std::string_view svShown = ShownWindow(svSourceLine, nColumn);
    const auto nStart = static_cast<std::size_t>(svShown.data() - svSourceLine.data());
    return stShownLine{svShown, nStart, nStart + svShown.size() < svSourceLine.size()};
}

stDiagnosticView ViewOf(const stDiagnostic& diagnostic, std::string_view svSourceLine) {
    return stDiagnosticView{diagnostic.strFile,
                            diagnostic.nLine,
                            diagnostic.nColumn,
                            diagnostic.kind,
                            diagnostic.bError,
                            diagnostic.strText,
                            ShownPart(diagnostic, svSourceLine)};
}

std::string ShownText(std::string_view svBytes) {
    std::string strOut(8 * svBytes.size(), '\0');
    long nIgnored = 0;
    char* const pEnd = WriteVisible(&strOut[0], svBytes, nIgnored, false);
    strOut.resize(static_cast<std::size_t>(pEnd - strOut.data()));
    return strOut;
}

std::size_t DiagnosticSizeBound(const stDiagnosticView& view) {
    // Every shown byte takes at most eight bytes in the source line and as
    // many in the caret line; numbers, marks and the kind fit in the rest.
    return 8 * (view.svFile.size() + view.svText.size()) + 16 * view.shown.svBytes.size() + 160;
}

char* WriteDiagnostic(char* pOut, const stDiagnosticView& view) {
    long nIgnored = 0;
    pOut = WriteVisible(pOut, view.svFile, nIgnored, false);
    std::array<char, 24> lineDigits{};
    const std::size_t nLineDigits =
        static_cast<std::size_t>(WriteNumber(lineDigits.data(), view.nLine) - lineDigits.data());
    if (view.nLine > 0) {
        *pOut++ = ':';
        pOut = WriteText(pOut, std::string_view(lineDigits.data(), nLineDigits));
        *pOut++ = ':';
        pOut = WriteNumber(pOut, view.nColumn);
    }
    pOut = WriteText(pOut, view.bError ? ": error: " : ": warning: ");
    pOut = WriteVisible(pOut, view.svText, nIgnored, false);
    pOut = WriteText(pOut, " [");
    pOut = WriteText(pOut, DiagnosticKindName(view.kind));
    pOut = WriteText(pOut, "]\n");
    if (view.nLine <= 0) return pOut;

    // "   12 | " in front of the line, "      | " in front of the caret.
    const std::size_t nGutter = std::max(nLineDigits, static_cast<std::size_t>(kLineNumberWidth));
    std::memset(pOut, ' ', nGutter - nLineDigits);
    pOut =
        WriteText(pOut + (nGutter - nLineDigits), std::string_view(lineDigits.data(), nLineDigits));
    pOut = WriteText(pOut, " | ");

    const stShownLine& shown = view.shown;
    const std::string_view svShown = shown.svBytes;
    const std::size_t nColumn = view.nColumn > 0 ? static_cast<std::size_t>(view.nColumn - 1) : 0;
    long nColumns = 0;
    if (shown.nStart > 0) {
        pOut = WriteText(pOut, "...");
        nColumns += 3;
    }
    const std::size_t nCaretAt =
        std::min(nColumn - std::min(nColumn, shown.nStart), svShown.size());
    long nCaretColumn = 0;
    if (PrintableRun(svShown) == svShown.size()) {
        // The usual line: every byte one column.
        pOut = WriteText(pOut, svShown);
        nCaretColumn = nColumns + static_cast<long>(nCaretAt);
    } else {
        pOut = WriteVisible(pOut, svShown.substr(0, nCaretAt), nColumns, true);
        nCaretColumn = nColumns;
        pOut = WriteVisible(pOut, svShown.substr(nCaretAt), nColumns, true);
    }
    if (shown.bCutAfter) pOut = WriteText(pOut, "...");
    *pOut++ = '\n';

    std::memset(pOut, ' ', nGutter);
    pOut += nGutter;
    pOut = WriteText(pOut, " | ");
    std::memset(pOut, ' ', static_cast<std::size_t>(nCaretColumn));
    pOut += nCaretColumn;
    return WriteText(pOut, "^\n");
}

std::string FormatDiagnostic(const stDiagnostic& diagnostic) {
    const stDiagnosticView view = ViewOf(diagnostic, diagnostic.strSourceLine);
    std::string strOut(DiagnosticSizeBound(view), '\0');
    char* const pEnd = WriteDiagnostic(&strOut[0], view);
    strOut.resize(static_cast<std::size_t>(pEnd - strOut.data()));
    return strOut;
}

namespace {

void AppendNumber(std::string& strOut, long nValue) {
    std::array<char, 24> digits{};
    strOut.append(digits.data(), WriteNumber(digits.data(), nValue));
}

}  // namespace

std::string FormatSummaryOfCounts(const std::vector<long>& counts, long nErrors) {
    long nAll = 0;
    for (const long nCount : counts) nAll += nCount;
    const long nWarnings = nAll - nErrors;
    std::string strOut = "quillbeat: ";
    AppendNumber(strOut, nWarnings);
    strOut += nWarnings == 1 ? " warning" : " warnings";
    if (nErrors > 0) {
        strOut += " and ";
        AppendNumber(strOut, nErrors);
        strOut += nErrors == 1 ? " error" : " errors";
    }
    const char* szSeparator = " (";
    for (std::size_t nKind = 0; nKind < counts.size(); ++nKind) {
        if (counts[nKind] == 0) continue;
        strOut += szSeparator;
        strOut += DiagnosticKindName(static_cast<DiagnosticKind>(nKind));
        strOut += ' ';
        AppendNumber(strOut, counts[nKind]);
        szSeparator = ", ";
    }
    if (nAll > 0) strOut += ')';
    strOut += '\n';
    return strOut;
}

std::string FormatDiagnosticSummary(const std::vector<stDiagnostic>& diagnostics) {
    std::vector<long> counts(DIAGNOSTIC_KIND_TEMPO + 1, 0);
    long nErrors = 0;
    for (const stDiagnostic& diagnostic : diagnostics) {
        ++counts[static_cast<std::size_t>(diagnostic.kind)];
        if (diagnostic.bError) ++nErrors;
    }
    return FormatSummaryOfCounts(counts, nErrors);
}

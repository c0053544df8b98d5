// The diagnostic printer. A source line is shown as a terminal can show it:
// a tab moves to the next multiple of eight, valid UTF-8 passes (East Asian
// wide characters take two columns), and every other byte that is not
// printable ASCII is shown as <XX>. A long line is cut to a window around
// the column, marked with "..." where it is cut.
#include "frontend/diagnosticprinter.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace {

// The bytes shown on either side of the column of a long line.
constexpr std::size_t kWindowBefore = 60;
constexpr std::size_t kWindowAfter = 60;
constexpr long kTabStop = 8;
constexpr long kLineNumberWidth = 5;

void AppendNumber(std::string& strOut, long nValue) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), nValue);
    strOut.append(digits.data(), result.ptr);
}

void AppendHex(std::string& strOut, unsigned char chByte) {
    static const char kDigits[] = "0123456789ABCDEF";
    strOut += '<';
    strOut += kDigits[chByte >> 4];
    strOut += kDigits[chByte & 15];
    strOut += '>';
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
    if (nCode < nMin || nCode > 0x10FFFF || bSurrogate) return 0;
    return nLength;
}

bool IsWide(std::uint32_t nCode) {
    return (nCode >= 0x1100 && nCode <= 0x115F) || (nCode >= 0x2E80 && nCode <= 0xA4CF) ||
           (nCode >= 0xAC00 && nCode <= 0xD7A3) || (nCode >= 0xF900 && nCode <= 0xFAFF) ||
           (nCode >= 0xFE30 && nCode <= 0xFE4F) || (nCode >= 0xFF00 && nCode <= 0xFF60) ||
           (nCode >= 0xFFE0 && nCode <= 0xFFE6) || (nCode >= 0x20000 && nCode <= 0x3FFFD);
}

// Appends `svBytes` as a terminal can show them; `nColumns` counts the
// columns of the shown line and grows by what is appended. With `bExpandTabs`
// false a tab is shown as <09>, for text that stands in one line of its own.
void AppendVisible(std::string& strOut, std::string_view svBytes, long& nColumns,
                   bool bExpandTabs) {
    const auto* const pBytes = reinterpret_cast<const unsigned char*>(svBytes.data());
    std::size_t nPos = 0;
    while (nPos < svBytes.size()) {
        // Plain printable ASCII is copied in runs.
        std::size_t nRun = nPos;
        while (nRun < svBytes.size() && pBytes[nRun] >= 0x20 && pBytes[nRun] < 0x7F) ++nRun;
        if (nRun > nPos) {
            strOut.append(svBytes.data() + nPos, nRun - nPos);
            nColumns += static_cast<long>(nRun - nPos);
            nPos = nRun;
            continue;
        }
        const unsigned char chByte = pBytes[nPos];
        std::uint32_t nCode = 0;
        const std::size_t nLength =
            chByte >= 0x80 ? Utf8Sequence(pBytes + nPos, svBytes.size() - nPos, nCode) : 0;
        if (chByte == '\t' && bExpandTabs) {
            const long nSpaces = kTabStop - nColumns % kTabStop;
            strOut.append(static_cast<std::size_t>(nSpaces), ' ');
            nColumns += nSpaces;
            ++nPos;
        } else if (nLength > 0) {
            strOut.append(svBytes.data() + nPos, nLength);
            nColumns += IsWide(nCode) ? 2 : 1;
            nPos += nLength;
        } else {
            AppendHex(strOut, chByte);
            nColumns += 4;
            ++nPos;
        }
    }
}

}  // namespace

void AppendDiagnostic(std::string& strOut, const stDiagnostic& diagnostic,
                      std::string_view svSourceLine) {
    long nIgnored = 0;
    AppendVisible(strOut, diagnostic.strFile, nIgnored, false);
    if (diagnostic.nLine > 0) {
        strOut += ':';
        AppendNumber(strOut, diagnostic.nLine);
        strOut += ':';
        AppendNumber(strOut, diagnostic.nColumn);
    }
    strOut += diagnostic.bError ? ": error: " : ": warning: ";
    AppendVisible(strOut, diagnostic.strText, nIgnored, false);
    strOut += " [";
    strOut += DiagnosticKindName(diagnostic.kind);
    strOut += "]\n";
    if (diagnostic.nLine <= 0) return;

    // "   12 | " in front of the line, "      | " in front of the caret.
    const std::size_t nMark = strOut.size();
    AppendNumber(strOut, diagnostic.nLine);
    const long nDigits = static_cast<long>(strOut.size() - nMark);
    if (nDigits < kLineNumberWidth) {
        strOut.insert(nMark, static_cast<std::size_t>(kLineNumberWidth - nDigits), ' ');
    }
    const std::size_t nGutter = strOut.size() - nMark;
    strOut += " | ";

    const std::size_t nColumn =
        diagnostic.nColumn > 0 ? static_cast<std::size_t>(diagnostic.nColumn - 1) : 0;
    std::size_t nStart = 0;
    std::size_t nEnd = svSourceLine.size();
    if (nEnd > kWindowBefore + kWindowAfter) {
        if (nColumn > kWindowBefore) nStart = nColumn - kWindowBefore;
        nEnd = std::min(nEnd, nColumn + kWindowAfter);
        nStart = std::min(nStart, nEnd);
    }
    long nColumns = 0;
    if (nStart > 0) {
        strOut += "...";
        nColumns += 3;
    }
    const std::size_t nCaretAt = std::min(std::max(nColumn, nStart), nEnd);
    AppendVisible(strOut, svSourceLine.substr(nStart, nCaretAt - nStart), nColumns, true);
    const long nCaretColumn = nColumns;
    AppendVisible(strOut, svSourceLine.substr(nCaretAt, nEnd - nCaretAt), nColumns, true);
    if (nEnd < svSourceLine.size()) strOut += "...";
    strOut += '\n';

    strOut.append(nGutter, ' ');
    strOut += " | ";
    strOut.append(static_cast<std::size_t>(nCaretColumn), ' ');
    strOut += "^\n";
}

std::string FormatDiagnostic(const stDiagnostic& diagnostic) {
    std::string strOut;
    AppendDiagnostic(strOut, diagnostic, diagnostic.strSourceLine);
    return strOut;
}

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

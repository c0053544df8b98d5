// Conversions between the program's UTF-8 and the UTF-16 of the Windows calls.
#include "util/platform/widetext_win32.h"

#include <windows.h>

#include <climits>

// The first call, given no buffer, only returns how many units are needed; the second fills a
// string of exactly that size. The byte count is passed, so no terminator is counted. Empty,
// oversized or unconvertible text gives an empty string.
std::wstring WideFromUtf8(const std::string& strUtf8) {
    if (strUtf8.empty() || strUtf8.size() > INT_MAX) return std::wstring();
    const int nBytes = static_cast<int>(strUtf8.size());
    const int nUnits = ::MultiByteToWideChar(CP_UTF8, 0, strUtf8.data(), nBytes, nullptr, 0);
    if (nUnits <= 0) return std::wstring();
    std::wstring strWide(static_cast<std::size_t>(nUnits), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, strUtf8.data(), nBytes, &strWide[0], nUnits);
    return strWide;
}

std::string Utf8FromWide(const wchar_t* pWide, std::size_t nSize) {
    // A unit needs at most three UTF-8 bytes, so this limit keeps the byte count within an int.
    if (nSize == 0 || nSize > INT_MAX / 4) return std::string();
    const int nUnits = static_cast<int>(nSize);
    const int nBytes =
        ::WideCharToMultiByte(CP_UTF8, 0, pWide, nUnits, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0) return std::string();
    std::string strUtf8(static_cast<std::size_t>(nBytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, pWide, nUnits, &strUtf8[0], nBytes, nullptr, nullptr);
    return strUtf8;
}

// In-place byte-string edits shared by the line grammar, the filters and the
// custom MML reader: trimming spaces, changing letter case, deleting a byte.
#pragma once

#include <algorithm>
#include <string>

enum CharCase { UPPERCASE = 0, LOWERCASE = 1 };

/// Removes every leading and trailing space (byte 32); no other byte is blank.
void trim(std::string& str);

/// Converts the ASCII letters of `str` to upper or lower case; every other
/// byte, bytes above 127 included, is kept.
void charcase(std::string& str, CharCase charCase);

/// Deletes every occurrence of `chChar`, keeping the other bytes in order.
void remove(std::string& str, char chChar);

/// The byte at `nPos`, or `chSubstitute` for a position at or past the end.
inline char CharAt(const std::string& str, std::string::size_type nPos, char chSubstitute) {
    return nPos < str.size() ? str[nPos] : chSubstitute;
}

/// Turns the `nSpan` bytes from `nPos` into spaces, as far as the text goes.
inline void Blank(std::string& str, std::string::size_type nPos, std::string::size_type nSpan) {
    const std::string::size_type nEnd = std::min(str.size(), nPos + nSpan);
    for (std::string::size_type n = nPos; n < nEnd; ++n) str[n] = ' ';
}

/// ASCII classes of the C locale, safe for every byte value.
inline bool IsAsciiDigit(char ch) {
    return ch >= '0' && ch <= '9';
}
inline bool IsAsciiAlpha(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

/// Reads a number the way the C library's atoi does: white space skipped, an
/// optional sign, then decimal digits up to the first other character.
inline int ParseLeadingInt(const char* szDigit) {
    while (*szDigit == ' ' || (*szDigit >= '\t' && *szDigit <= '\r')) ++szDigit;
    const bool bNegative = *szDigit == '-';
    if (*szDigit == '-' || *szDigit == '+') ++szDigit;
    int nValue = 0;
    for (; IsAsciiDigit(*szDigit); ++szDigit) nValue = nValue * 10 + (*szDigit - '0');
    return bNegative ? -nValue : nValue;
}

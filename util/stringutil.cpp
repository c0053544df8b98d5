// Byte-string helpers. Only the space is blank and only ASCII letters change
// case, so results never depend on the locale.
#include "util/stringutil.h"

#include <cstdint>
#include <cstring>

#include "util/bytescan.h"

void trim(std::string& str) {
    const std::string::size_type nLast = str.find_last_not_of(' ');
    if (nLast == std::string::npos) {
        str.clear();
        return;
    }
    str.erase(nLast + 1);
    str.erase(0, str.find_first_not_of(' '));
}

void charcase(std::string& str, CharCase charCase) {
    // The length never changes, so the bytes are converted where they stand;
    // the loops have no branches so that they vectorize.
    const unsigned char nFirst = charCase == UPPERCASE ? 'a' : 'A';
    const int nShift = charCase == UPPERCASE ? 'A' - 'a' : 'a' - 'A';
    for (char& ch : str) {
        const unsigned char nChar = static_cast<unsigned char>(ch);
        const bool bLetter = static_cast<unsigned char>(nChar - nFirst) < 26;
        ch = static_cast<char>(nChar + (bLetter ? nShift : 0));
    }
}

void remove(std::string& str, char chChar) {
    const std::string::size_type nFirst = str.find(chChar);
    if (nFirst == std::string::npos) return;
    char* pText = &str[0];
    const std::string::size_type nSize = str.size();
    std::string::size_type nKept = nFirst;
    std::string::size_type nPos = nFirst + 1;
    // Eight bytes without the character move as one word; the character is
    // usually sparse, so most words do.
    for (; nPos + 8 <= nSize; nPos += 8) {
        std::uint64_t nWord;
        std::memcpy(&nWord, pText + nPos, sizeof nWord);
        if (bytescan::MatchMask(nWord, chChar) == 0) {
            std::memcpy(pText + nKept, &nWord, sizeof nWord);
            nKept += 8;
            continue;
        }
        for (std::string::size_type n = nPos; n < nPos + 8; ++n) {
            const char ch = pText[n];
            pText[nKept] = ch;
            nKept += ch != chChar;
        }
    }
    for (; nPos < nSize; ++nPos) {
        const char ch = pText[nPos];
        pText[nKept] = ch;
        nKept += ch != chChar;
    }
    str.resize(nKept);
}

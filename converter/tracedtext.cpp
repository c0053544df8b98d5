// The traced text of a section: the bytes of its values with their origins.
#include "converter/tracedtext.h"

#include <algorithm>
#include <limits>

void TracedText::Clear() {
    strText.clear();
    distances.clear();
    pieces.clear();
    strLines.clear();
    lines.clear();
}

std::size_t TracedText::KeepLine(long nLine, std::string_view svLine) {
    lines.push_back(stLine{nLine, strLines.size(), svLine.size()});
    strLines.append(svLine.data(), svLine.size());
    return lines.size() - 1;
}

void TracedText::AddPiece(std::size_t nIndex, std::size_t nOffset, std::size_t nSize) {
    constexpr std::size_t kMaxDistance = std::numeric_limits<std::uint32_t>::max();
    const char* const pLine = strLines.data() + lines[nIndex].nStart;
    while (nSize > 0) {
        // A piece longer than a distance can say is cut into several.
        const std::size_t nChunk = std::min(nSize, kMaxDistance);
        pieces.push_back(stPiece{strText.size(), nIndex, nOffset});
        const std::size_t nOld = strText.size();
        strText.resize(nOld + nChunk);
        distances.resize(nOld + nChunk);
        char* pText = &strText[nOld];
        std::uint32_t* pDistance = distances.data() + nOld;
        for (std::size_t n = 0; n < nChunk; ++n) {
            const char ch = pLine[nOffset + n];
            *pText = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
            *pDistance = static_cast<std::uint32_t>(n);
            const bool bKept = ch != ' ';
            pText += bKept;
            pDistance += bKept;
        }
        const std::size_t nNew = static_cast<std::size_t>(pText - strText.data());
        strText.resize(nNew);
        distances.resize(nNew);
        // A piece of spaces only adds nothing and needs no record.
        if (nNew == nOld) pieces.pop_back();
        nOffset += nChunk;
        nSize -= nChunk;
    }
}

TracedText::stOrigin TracedText::Origin(std::size_t nPos) const {
    // The last piece that starts at or before the byte holds it.
    const auto itPiece = std::upper_bound(pieces.begin(), pieces.end(), nPos,
                                          [](std::size_t nValue, const stPiece& piece) {
                                              return nValue < piece.nTextStart;
                                          }) -
                         1;
    const stLine& line = lines[itPiece->nIndex];
    return stOrigin{line.nLine, itPiece->nBase + distances[nPos] + 1, itPiece->nIndex};
}

std::string_view TracedText::Line(std::size_t nIndex) const {
    return std::string_view(strLines.data() + lines[nIndex].nStart, lines[nIndex].nSize);
}

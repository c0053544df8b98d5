// Counting UTF-16 code units or bytes along a line of UTF-8 text. A byte that
// does not start a valid UTF-8 sequence counts as one unit on its own.
#include "lsp/position.h"

#include <algorithm>

namespace {

// The length of the UTF-8 sequence at `nAt` and how many UTF-16 units it is:
// 1 and 1 for an invalid byte.
std::size_t SequenceAt(std::string_view svText, std::size_t nAt, std::size_t& nUnits) {
    const auto chLead = static_cast<unsigned char>(svText[nAt]);
    std::size_t nSize = 1;
    nUnits = 1;
    if (chLead >= 0xC2 && chLead <= 0xDF) {
        nSize = 2;
    } else if (chLead >= 0xE0 && chLead <= 0xEF) {
        nSize = 3;
    } else if (chLead >= 0xF0 && chLead <= 0xF4) {
        nSize = 4;
    }
    if (nSize == 1 || nAt + nSize > svText.size()) return 1;
    for (std::size_t n = 1; n < nSize; ++n) {
        if ((static_cast<unsigned char>(svText[nAt + n]) & 0xC0) != 0x80) return 1;
    }
    if (nSize == 4) nUnits = 2;
    return nSize;
}

}  // namespace

TextPositions::TextPositions(std::string_view svWholeText, PositionEncoding positionEncoding)
    : svText(svWholeText), encoding(positionEncoding) {
    lineStarts.push_back(0);
    for (std::size_t n = 0; n < svText.size(); ++n) {
        if (svText[n] == '\n') {
            lineStarts.push_back(n + 1);
        } else if (svText[n] == '\r') {
            if (n + 1 < svText.size() && svText[n + 1] == '\n') ++n;
            lineStarts.push_back(n + 1);
        }
    }
}

std::size_t TextPositions::LineEnd(std::size_t nLine) const {
    if (nLine + 1 >= lineStarts.size()) return svText.size();
    std::size_t nEnd = lineStarts[nLine + 1] - 1;
    if (svText[nEnd] == '\n' && nEnd > lineStarts[nLine] && svText[nEnd - 1] == '\r') --nEnd;
    return nEnd;
}

stPosition TextPositions::ToPosition(std::size_t nOffset) const {
    nOffset = std::min(nOffset, svText.size());
    const auto itLine = std::upper_bound(lineStarts.begin(), lineStarts.end(), nOffset) - 1;
    stPosition position;
    position.nLine = static_cast<std::size_t>(itLine - lineStarts.begin());
    const std::size_t nStart = *itLine;
    // An offset inside a line end is the end of its line.
    nOffset = std::min(nOffset, LineEnd(position.nLine));
    if (encoding == PositionEncoding::UTF8) {
        position.nCharacter = nOffset - nStart;
        return position;
    }
    std::size_t nAt = nStart;
    if (nMemoLine == position.nLine && nMemoOffset >= nStart && nMemoOffset <= nOffset) {
        nAt = nMemoOffset;
        position.nCharacter = nMemoCharacter;
    }
    while (nAt < nOffset) {
        std::size_t nUnits = 1;
        nAt += SequenceAt(svText, nAt, nUnits);
        position.nCharacter += nUnits;
    }
    nMemoLine = position.nLine;
    nMemoOffset = nAt;
    nMemoCharacter = position.nCharacter;
    return position;
}

std::size_t TextPositions::OffsetIn(std::string_view svText, PositionEncoding encoding,
                                    const stPosition& position) {
    // The start of the position's line: after the line end before it, a "\n",
    // a "\r\n" or a lone "\r".
    std::size_t nStart = 0;
    for (std::size_t nLine = 0; nLine < position.nLine; ++nLine) {
        const std::size_t nFeed = svText.find('\n', nStart);
        const std::size_t nReturn =
            svText.substr(nStart, nFeed == std::string_view::npos ? svText.npos : nFeed - nStart)
                .find('\r');
        if (nReturn != std::string_view::npos && nStart + nReturn + 1 != nFeed) {
            nStart += nReturn + 1;  // a lone CR
        } else if (nFeed != std::string_view::npos) {
            nStart = nFeed + 1;
        } else {
            return svText.size();
        }
    }
    // The rest is the table's own work on that line alone.
    std::size_t nEnd = svText.find_first_of("\r\n", nStart);
    if (nEnd == std::string_view::npos) nEnd = svText.size();
    const TextPositions line(svText.substr(nStart, nEnd - nStart), encoding);
    return nStart + line.ToOffset(stPosition{0, position.nCharacter});
}

std::size_t TextPositions::ToOffset(const stPosition& position) const {
    if (position.nLine >= lineStarts.size()) return svText.size();
    const std::size_t nStart = lineStarts[position.nLine];
    const std::size_t nEnd = LineEnd(position.nLine);
    if (encoding == PositionEncoding::UTF8) return std::min(nStart + position.nCharacter, nEnd);
    std::size_t nAt = nStart;
    std::size_t nCharacter = 0;
    while (nAt < nEnd && nCharacter < position.nCharacter) {
        std::size_t nUnits = 1;
        const std::size_t nSize = SequenceAt(svText, nAt, nUnits);
        // A position inside a surrogate pair is the character's start.
        if (nCharacter + nUnits > position.nCharacter) break;
        nAt += nSize;
        nCharacter += nUnits;
    }
    return std::min(nAt, nEnd);
}

// Positions of the protocol (a line and a character in UTF-16 code units or
// UTF-8 bytes) to and from byte offsets of a document's UTF-8 text. Lines end
// at "\n", "\r\n" or a lone "\r", as the protocol counts them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

enum class PositionEncoding { UTF16, UTF8 };

struct stPosition {
    std::size_t nLine = 0;
    std::size_t nCharacter = 0;
};

class TextPositions {
  public:
    /// `svText` must outlive the object, which is used by one thread.
    TextPositions(std::string_view svWholeText, PositionEncoding positionEncoding);

    /// The position of byte `nOffset` (at most the text's size).
    stPosition ToPosition(std::size_t nOffset) const;
    /// The byte offset of a position; a character past its line's end is
    /// the line's end, a line past the last is the end of the text.
    std::size_t ToOffset(const stPosition& position) const;

    /// What ToOffset gives, found by going over the lines before the
    /// position only, without a table of every line: for one position in a
    /// large text.
    static std::size_t OffsetIn(std::string_view svText, PositionEncoding encoding,
                                const stPosition& position);

  private:
    std::size_t LineEnd(std::size_t nLine) const;

    std::string_view svText;
    PositionEncoding encoding;
    std::vector<std::size_t> lineStarts;
    /// The last position found in UTF-16: the next one on its line at or
    /// after it is counted on from there (a long line is not counted from
    /// its start for each of its diagnostics).
    mutable std::size_t nMemoLine = 0;
    mutable std::size_t nMemoOffset = 0;
    mutable std::size_t nMemoCharacter = 0;
};

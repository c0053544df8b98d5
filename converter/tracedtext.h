// A channel section's MML as the filter chain receives it (its values joined,
// upper-cased, without spaces) together with where in the score each of its
// bytes was written: the line and the column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TracedText {
  public:
    /// Where one byte of the text was written.
    struct stOrigin {
        long nLine;           // from 1
        std::size_t nColumn;  // from 1, in bytes
        std::size_t nIndex;   // the kept line it stands in
    };

    /// Empties the text and the kept lines; the memory stays for the next section.
    void Clear();

    /// Keeps score line `nLine` (its bytes without the line end); returns its index.
    std::size_t KeepLine(long nLine, std::string_view svLine);
    /// Adds the `nSize` bytes from byte `nOffset` of kept line `nIndex`,
    /// upper-cased and without spaces.
    void AddPiece(std::size_t nIndex, std::size_t nOffset, std::size_t nSize);

    const std::string& Text() const { return strText; }
    stOrigin Origin(std::size_t nPos) const;
    std::string_view Line(std::size_t nIndex) const;
    long LineNumber(std::size_t nIndex) const { return lines[nIndex].nLine; }

  private:
    struct stLine {
        long nLine;
        std::size_t nStart;  // in strLines
        std::size_t nSize;
    };
    // A run of the text that comes from one line; each byte's column is
    // stored as its distance from the run's base, which keeps the table at
    // four bytes per byte however long a line is.
    struct stPiece {
        std::size_t nTextStart;
        std::size_t nIndex;
        std::size_t nBase;  // the byte offset in the line that distances count from
    };

    std::string strText;
    std::vector<std::uint32_t> distances;
    std::vector<stPiece> pieces;
    std::string strLines;
    std::vector<stLine> lines;
};

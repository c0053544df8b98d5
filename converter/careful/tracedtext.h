// A channel section's MML as the filter chain receives it (its values joined,
// upper-cased, without spaces) together with where in the score each of its
// bytes was written: the line and the column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "converter/careful/reportingchain.h"
#include "converter/plain/sectiontext.h"
#include "converter/records/origins.h"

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

    // The thread that reads the score only notes what a section keeps and
    // adds, and copies the lines' bytes; the text, its pieces and the table of
    // lines are made when the text is first asked for, by the thread that
    // files the section. The lines and the origins are there from then on.

    /// Keeps score line `nLine` (its bytes without the line end); returns its index.
    std::size_t KeepLine(long nLine, std::string_view svLine);
    /// Keeps score line `nLine` and adds all of it, as `KeepLine` and then
    /// `AddPiece` of its bytes would.
    void KeepAndAddLine(long nLine, std::string_view svLine);
    /// The same for a line whose `nSize` bytes start `strLine`, taken over by
    /// swapping strings rather than copied, when nothing is kept yet: a long
    /// line is then held once. Returns false, having done nothing, otherwise.
    bool TakeAndAddLine(long nLine, std::string& strLine, std::size_t nSize);
    /// Keeps and adds every line of `svLines`, whole lines each ending in a
    /// line feed, `nLines` of them, the first score line `nFirstLine`; a
    /// carriage return before a line feed is not part of its line. Each line
    /// has an index, a blank one too.
    void KeepAndAddLines(long nFirstLine, std::string_view svLines, std::size_t nLines);
    /// Adds the `nSize` bytes from byte `nOffset` of kept line `nIndex`,
    /// upper-cased and without spaces.
    void AddPiece(std::size_t nIndex, std::size_t nOffset, std::size_t nSize);

    std::string_view Text() {
        MakeAsked();
        return text.View();
    }
    /// The bytes of the kept lines.
    std::size_t KeptBytes() const { return strLines.size(); }
    /// Hands the text over to `strText` without copying it; the origins stay
    /// valid for the text as it was.
    void MoveTextInto(std::string& strText) {
        MakeAsked();
        text.MoveInto(strText);
    }
    /// Makes the lines and the text of what was kept and added.
    void MakeAsked();

    /// A walk through the text from its start, for finding the origins of
    /// many bytes in the order of the text in one pass.
    struct stCursor {
        std::size_t nPiece = 0;
        std::size_t nByte = 0;     // in the piece
        std::size_t nTextPos = 0;  // of the first kept byte at or after nByte
    };
    /// Where the byte at `nPos` of the text was written; `cursor` must not
    /// have passed `nPos`, and is moved to it.
    stOrigin Origin(std::size_t nPos, stCursor& cursor) const;
    std::string_view Line(std::size_t nIndex) const;
    /// True when every byte of the text was written after the one before it:
    /// by line, then column. Only a remark line whose two pieces overlap
    /// gives bytes out of that order.
    bool OriginsRise() const;

    /// The origins of the bytes that `svFiltered` (the text through the
    /// chain, before its spaces are deleted) keeps, as spans in its order,
    /// into `origins`: a kept byte comes from where it was written, a byte
    /// in `rewrites` from the place of the change that wrote it. `sink`
    /// prepares the spans as they are found, when it does, and they are
    /// kept whole only when it reads every one. Sorts `rewrites`.
    void MapKept(std::string_view svFiltered, RewriteList& rewrites, const OriginSink& sink,
                 stSectionOrigins& origins) const;

  private:
    // What was kept or added and is not made yet, in the order it was asked.
    struct stAsked {
        enum Kind { LINE, PIECE, LINES };
        Kind kind;
        std::size_t nFirst;  // LINE, LINES: the score line; PIECE: the line's index
        std::size_t nStart;  // LINE, LINES: in strLines; PIECE: the offset in the line
        std::size_t nSize;
    };
    void Ask(stAsked::Kind kind, std::size_t nFirst, std::size_t nStart, std::size_t nSize);
    void CopyPiece(std::size_t nIndex, std::size_t nOffset, std::size_t nSize);
    void MakeLines(const stAsked& block);

    struct stLine {
        long nLine;
        std::size_t nStart;  // in strLines
        std::size_t nSize;
    };
    // A run of at most kPieceSize bytes of one line and where its bytes start
    // in the text. A byte's column is found by counting the kept bytes of its
    // run, so the table stays small and a lookup short however long a line is.
    struct stPiece {
        std::size_t nTextStart;
        std::size_t nIndex;
        std::size_t nOffset;  // in the line
        std::size_t nSize;
    };

    SectionText text;
    std::vector<stPiece> pieces;
    std::vector<stAsked> asked;
    std::size_t nLinesAsked = 0;
    std::string strLines;
    std::vector<stLine> lines;
};

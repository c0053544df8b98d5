// A channel section's MML as the filter chain receives it (its values joined,
// upper-cased, without spaces) together with where in the score each of its
// bytes was written: the line and the column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "converter/origins.h"
#include "converter/reportingchain.h"
#include "converter/sectiontext.h"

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
    /// Keeps score line `nLine` and adds all of it, as `KeepLine` and then
    /// `AddPiece` of its bytes would.
    void KeepAndAddLine(long nLine, std::string_view svLine);
    /// Adds the `nSize` bytes from byte `nOffset` of kept line `nIndex`,
    /// upper-cased and without spaces. They are copied when the text is
    /// first asked for: the thread that reads the score only notes them, and
    /// the one that files the section copies them.
    void AddPiece(std::size_t nIndex, std::size_t nOffset, std::size_t nSize) {
        if (nSize > 0) asked.push_back(stAsked{nIndex, nOffset, nSize});
    }

    std::string_view Text() {
        CopyAsked();
        return text.View();
    }
    /// The bytes of the kept lines.
    std::size_t KeptBytes() const { return strLines.size(); }
    /// Hands the text over to `strText` without copying it; the origins stay
    /// valid for the text as it was. The origins are asked for after it.
    void MoveTextInto(std::string& strText) {
        CopyAsked();
        text.MoveInto(strText);
    }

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
    /// chain, before its spaces are deleted) keeps, as spans in its order:
    /// a kept byte comes from where it was written, a byte in `rewrites`
    /// from the place of the change that wrote it. Sorts `rewrites`.
    void MapKept(std::string_view svFiltered, RewriteList& rewrites,
                 std::vector<stOriginSpan>& spans) const;

  private:
    // Bytes of a kept line added and not yet copied into the text.
    struct stAsked {
        std::size_t nIndex;
        std::size_t nOffset;
        std::size_t nSize;
    };
    void CopyAsked();
    void CopyPiece(const stAsked& piece);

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
    std::string strLines;
    std::vector<stLine> lines;
};

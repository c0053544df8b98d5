// The traced text of a section: the bytes of its values with their origins.
#include "converter/careful/tracedtext.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "converter/plain/plainline.h"

namespace {

constexpr std::size_t kPieceSize = 256;
// The spans a sink that prepares them is given at a time.
constexpr std::size_t kSpanBatch = 4096;

// The set bits of a 16-bit mask, without the processor's own count, which
// not every machine has.
[[maybe_unused]] inline std::size_t CountBits(unsigned nMask) {
    nMask = nMask - ((nMask >> 1) & 0x5555u);
    nMask = (nMask & 0x3333u) + ((nMask >> 2) & 0x3333u);
    nMask = (nMask + (nMask >> 4)) & 0x0f0fu;
    return (nMask + (nMask >> 8)) & 0x1fu;
}

}  // namespace

void TracedText::Clear() {
    text.Clear();
    pieces.clear();
    asked.clear();
    nLinesAsked = 0;
    strLines.clear();
    lines.clear();
}

void TracedText::Ask(stAsked::Kind kind, std::size_t nFirst, std::size_t nStart,
                     std::size_t nSize) {
    // Written field by field where it goes: built aside and copied as one,
    // a record is read back as a whole before its parts are stored, which
    // stalls the processor on every line.
    stAsked& item = asked.emplace_back();
    item.kind = kind;
    item.nFirst = nFirst;
    item.nStart = nStart;
    item.nSize = nSize;
}

std::size_t TracedText::KeepLine(long nLine, std::string_view svLine) {
    Ask(stAsked::LINE, static_cast<std::size_t>(nLine), strLines.size(), svLine.size());
    strLines.append(svLine.data(), svLine.size());
    return nLinesAsked++;
}

void TracedText::KeepAndAddLine(long nLine, std::string_view svLine) {
    const std::size_t nIndex = KeepLine(nLine, svLine);
    AddPiece(nIndex, 0, svLine.size());
}

bool TracedText::TakeAndAddLine(long nLine, std::string& strLine, std::size_t nSize) {
    if (!strLines.empty() || nSize > strLine.size()) return false;
    strLines.swap(strLine);
    Ask(stAsked::LINE, static_cast<std::size_t>(nLine), 0, nSize);
    AddPiece(nLinesAsked++, 0, nSize);
    return true;
}

void TracedText::AddPiece(std::size_t nIndex, std::size_t nOffset, std::size_t nSize) {
    if (nSize > 0) Ask(stAsked::PIECE, nIndex, nOffset, nSize);
}

void TracedText::KeepAndAddLines(long nFirstLine, std::string_view svLines, std::size_t nLines) {
    Ask(stAsked::LINES, static_cast<std::size_t>(nFirstLine), strLines.size(), svLines.size());
    strLines.append(svLines.data(), svLines.size());
    nLinesAsked += nLines;
}

void TracedText::MakeAsked() {
    for (const stAsked& item : asked) {
        switch (item.kind) {
            case stAsked::LINE:
                lines.push_back(stLine{static_cast<long>(item.nFirst), item.nStart, item.nSize});
                break;
            case stAsked::PIECE:
                CopyPiece(item.nFirst, item.nStart, item.nSize);
                break;
            case stAsked::LINES:
                MakeLines(item);
                break;
        }
    }
    asked.clear();
}

void TracedText::MakeLines(const stAsked& block) {
    long nLine = static_cast<long>(block.nFirst);
    std::size_t nStart = block.nStart;
    const std::size_t nEnd = block.nStart + block.nSize;
    while (nStart < nEnd) {
        const char* const pStart = strLines.data() + nStart;
        const char* const pFeed =
            static_cast<const char*>(std::memchr(pStart, '\n', nEnd - nStart));
        std::size_t nSize = static_cast<std::size_t>(pFeed - pStart);
        const std::size_t nNext = nStart + nSize + 1;
        if (nSize > 0 && pStart[nSize - 1] == '\r') --nSize;
        lines.push_back(stLine{nLine++, nStart, nSize});
        CopyPiece(lines.size() - 1, 0, nSize);
        nStart = nNext;
    }
}

void TracedText::CopyPiece(std::size_t nIndex, std::size_t nOffset, std::size_t nSize) {
    const char* const pLine = strLines.data() + lines[nIndex].nStart;
    while (nSize > 0) {
        const std::size_t nChunk = std::min(nSize, kPieceSize);
        const std::size_t nTextStart = text.View().size();
        text.Commit(CopyUpperWithoutSpaces(pLine + nOffset, nChunk, text.Reserve(nChunk)));
        // A run of spaces only adds nothing and needs no record.
        if (text.View().size() > nTextStart) {
            pieces.push_back(stPiece{nTextStart, nIndex, nOffset, nChunk});
        }
        nOffset += nChunk;
        nSize -= nChunk;
    }
}

TracedText::stOrigin TracedText::Origin(std::size_t nPos, stCursor& cursor) const {
    while (cursor.nPiece + 1 < pieces.size() && pieces[cursor.nPiece + 1].nTextStart <= nPos) {
        ++cursor.nPiece;
        cursor.nByte = 0;
        cursor.nTextPos = pieces[cursor.nPiece].nTextStart;
    }
    const stPiece& piece = pieces[cursor.nPiece];
    const stLine& line = lines[piece.nIndex];
    const char* const pPiece = strLines.data() + line.nStart + piece.nOffset;
    // Spaces hold no byte of the text: the byte is the kept one reached by
    // counting the kept ones from the cursor on.
    std::size_t nByte = cursor.nByte;
    std::size_t nTextPos = cursor.nTextPos;
#ifdef __SSE2__
    // Sixteen bytes at a time while the byte lies further on.
    while (nByte + 16 <= piece.nSize) {
        const __m128i vBlock = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pPiece + nByte));
        const unsigned nKept =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vBlock, _mm_set1_epi8(' ')))) &
            0xffff;
        const std::size_t nCount = CountBits(nKept);
        if (nTextPos + nCount > nPos) break;
        nTextPos += nCount;
        nByte += 16;
    }
#endif
    for (;;) {
        const bool bKept = pPiece[nByte] != ' ';
        if (bKept && nTextPos == nPos) break;
        nTextPos += bKept;
        ++nByte;
    }
    cursor.nByte = nByte;
    cursor.nTextPos = nTextPos;
    return stOrigin{line.nLine, piece.nOffset + cursor.nByte + 1, piece.nIndex};
}

std::string_view TracedText::Line(std::size_t nIndex) const {
    return std::string_view(strLines.data() + lines[nIndex].nStart, lines[nIndex].nSize);
}

namespace {

// The places of the changes only grow with the bytes they wrote, so one walk
// of its own finds them, each when its byte is reached; they are kept from
// going back all the same, by the rewrites before them too.
class ChangePlaces {
  public:
    /// For `sortedRewrites` into the text of `tracedText`, whose last byte is
    /// `nLastByte`.
    ChangePlaces(const TracedText& tracedText, const RewriteList& sortedRewrites,
                 std::size_t nLastByte)
        : traced(tracedText), rewrites(sortedRewrites), nLast(nLastByte) {}

    /// The place of the change that wrote rewrite `nIndex`; the indexes asked
    /// for only grow.
    TracedText::stOrigin Of(std::size_t nIndex) {
        for (; nFloored <= nIndex; ++nFloored) {
            nFloor = std::max(nFloor, std::min(rewrites[nFloored].nChangePos, nLast));
        }
        return traced.Origin(nFloor, cursor);
    }

  private:
    const TracedText& traced;
    const RewriteList& rewrites;
    const std::size_t nLast;
    TracedText::stCursor cursor;
    std::size_t nFloor = 0;
    std::size_t nFloored = 0;  // the rewrites the floor has seen
};

// The spans of a section's origins, handed over one by one as they are found.
// A sink that reads only the first and the last span gets the others prepared
// a batch at a time: a long line's spans are never all held.
class FoundSpans {
  public:
    FoundSpans(const OriginSink& originSink, stSectionOrigins& sectionOrigins)
        : sink(originSink),
          origins(sectionOrigins),
          bKeepAll(sink.ReadsEverySpan() || !sink.Prepares()),
          found(bKeepAll ? origins.spans : batch) {
        if (!bKeepAll) batch.reserve(kSpanBatch);
    }

    /// A span found, the last but one before it; taken by value, so that the
    /// span being grown stays the finder's own.
    void Keep(stOriginSpan span) {
        if (origins.nSpans++ == 0) origins.first = span;
        found.push_back(span);
        if (!bKeepAll && found.size() == kSpanBatch) Prepare();
    }
    /// The last span, empty when there is none; the sink then prepares the rest.
    void End(stOriginSpan last) {
        if (last.nLength != 0) {
            if (origins.nSpans++ == 0) origins.first = last;
            found.push_back(last);
            origins.last = last;
        }
        if (!sink.Prepares()) return;
        Prepare();
        sink.PrepareEnd(origins);
    }

  private:
    void Prepare() {
        if (found.empty()) return;
        sink.Prepare(origins.nSpans == found.size() ? nullptr : &before, found.data(), found.size(),
                     origins);
        before = found.back();
        if (!bKeepAll) found.clear();
    }

    const OriginSink& sink;
    stSectionOrigins& origins;
    const bool bKeepAll;
    std::vector<stOriginSpan> batch;
    std::vector<stOriginSpan>& found;
    stOriginSpan before{};
};

}  // namespace

void TracedText::MapKept(std::string_view svFiltered, RewriteList& rewrites, const OriginSink& sink,
                         stSectionOrigins& origins) const {
    origins.Clear();
    // Each filter's rewrites come in the order of the text; a byte written
    // twice keeps the first change that wrote it.
    std::stable_sort(rewrites.begin(), rewrites.end(),
                     [](const stRewrite& a, const stRewrite& b) { return a.nPos < b.nPos; });
    ChangePlaces changePlaces(*this, rewrites, svFiltered.size() - 1);
    FoundSpans spans(sink, origins);
    // The span being grown, held here and not in the vector, so that the walk
    // over every byte stays in registers.
    stOriginSpan current{0, 0, 0};
    auto add = [&](long nLine, std::size_t nColumn) {
        if (current.nLength != 0 && current.nLine == nLine &&
            current.nColumn + current.nLength == nColumn) {
            ++current.nLength;
            return;
        }
        if (current.nLength != 0) spans.Keep(current);
        current = stOriginSpan{nLine, nColumn, 1};
    };
    std::size_t nRewrite = 0;
    std::size_t nNextRewrite = rewrites.empty() ? svFiltered.size() : rewrites[0].nPos;
    const char* const pFiltered = svFiltered.data();
    for (const stPiece& piece : pieces) {
        const stLine& line = lines[piece.nIndex];
        const char* const pPiece = strLines.data() + line.nStart + piece.nOffset;
        std::size_t nTextPos = piece.nTextStart;
        for (std::size_t nByte = 0; nByte < piece.nSize; ++nByte) {
            if (pPiece[nByte] == ' ') continue;
            if (nTextPos < svFiltered.size() && pFiltered[nTextPos] != ' ') {
                if (nTextPos < nNextRewrite) {
                    add(line.nLine, piece.nOffset + nByte + 1);
                } else {
                    while (nRewrite < rewrites.size() && rewrites[nRewrite].nPos < nTextPos)
                        ++nRewrite;
                    if (nRewrite < rewrites.size() && rewrites[nRewrite].nPos == nTextPos) {
                        const stOrigin place = changePlaces.Of(nRewrite);
                        add(place.nLine, place.nColumn);
                    } else {
                        add(line.nLine, piece.nOffset + nByte + 1);
                    }
                    std::size_t nAfter = nRewrite;
                    while (nAfter < rewrites.size() && rewrites[nAfter].nPos <= nTextPos) ++nAfter;
                    nNextRewrite =
                        nAfter < rewrites.size() ? rewrites[nAfter].nPos : svFiltered.size();
                }
            }
            ++nTextPos;
        }
    }
    spans.End(current);
}

bool TracedText::OriginsRise() const {
    for (std::size_t nPiece = 1; nPiece < pieces.size(); ++nPiece) {
        const stPiece& before = pieces[nPiece - 1];
        const stPiece& piece = pieces[nPiece];
        const long nLineBefore = lines[before.nIndex].nLine;
        const long nLine = lines[piece.nIndex].nLine;
        if (nLine < nLineBefore) return false;
        if (nLine == nLineBefore && piece.nOffset < before.nOffset + before.nSize) return false;
    }
    return true;
}

// Filing a traced channel section: the reporting chain, the origins of its
// changes, the order of the file and the words of each diagnostic.
#include "converter/careful/tracedsection.h"

#include <algorithm>

#include "util/stringutil.h"

namespace {

// The file's order of two diagnostics: by line, then column, then kind; the
// same place twice keeps the order of the text (a note counts as position 0).
bool Before(long nLineA, std::size_t nColumnA, DiagnosticKind kindA, std::size_t nPosA, long nLineB,
            std::size_t nColumnB, DiagnosticKind kindB, std::size_t nPosB) {
    if (nLineA != nLineB) return nLineA < nLineB;
    if (nColumnA != nColumnB) return nColumnA < nColumnB;
    if (kindA != kindB) return kindA < kindB;
    return nPosA < nPosB;
}

}  // namespace

void TracedSection::Start(std::unique_ptr<stToken> pSectionToken,
                          std::unique_ptr<TokenVector> pDataTokens, int nSectionNumber,
                          bool bWithoutInstruments, const OriginSink* pOriginSink,
                          bool bKeepDiagnostics) {
    pTokenSection = std::move(pSectionToken);
    pTokenVector = std::move(pDataTokens);
    nNumber = nSectionNumber;
    bRemoveInstruments = bWithoutInstruments;
    pOrigins = pOriginSink;
    bDiagnostics = bKeepDiagnostics;
    traced.Clear();
    pending.clear();
    nTold = 0;
    changes.clear();
    bChangesInOrder = true;
    nNextNote = 0;
    pMerge.reset();
    bHasNext = false;
    unpacked.clear();
    strFiltered.clear();
    origins.Clear();
}

void TracedSection::Note(long nLine, std::size_t nColumn, DiagnosticKind kind,
                         std::size_t nLineIndex) {
    pending.push_back(stPending{nLine, nColumn, kind, nLineIndex, std::string::npos, 0});
}

void TracedSection::File() {
    traced.MoveTextInto(strFiltered);
    changes.clear();
    rewrites.clear();
    RunReportingChain(strFiltered, bRemoveInstruments, changes,
                      pOrigins != nullptr ? &rewrites : nullptr);
    nTextSize = strFiltered.size();
    // Changes that are not told need not wait beside the origins of a long
    // text: their memory goes first. A short one keeps it for the next.
    constexpr std::size_t kLongText = std::size_t{1} << 20;
    if (!bDiagnostics && nTextSize > kLongText) changes = ChangeList();
    if (pOrigins != nullptr) {
        traced.MapKept(strFiltered, rewrites, *pOrigins, origins);
    }
    nTold = 0;
    nNextNote = 0;
    if (!bDiagnostics) {
        pending.clear();
        changes.clear();
        bChangesInOrder = true;
        bHasNext = false;
        remove(strFiltered, ' ');
        return;
    }
    // The changes are held packed and told in the order of the text, their
    // origins found as they are told; only when that is not the order of the
    // file are they unpacked and sorted. No two changes share a position:
    // each filter changes its own marker.
    bChangesInOrder = traced.OriginsRise();
    if (bChangesInOrder) {
        pMerge = std::make_unique<ChangeList::Merge>(changes);
        cursor = TracedText::stCursor{};
        NextChange();
    } else {
        OrderPending();
    }
    remove(strFiltered, ' ');
}

std::size_t TracedSection::Length(const stChange& change, const TracedText::stOrigin& origin,
                                  TracedText::stCursor lastCursor) const {
    // What the change is about ends at the origin of its last byte, found
    // from the first on; the rest of the line when it goes on to another.
    std::size_t nLast = change.nPos + std::max<std::size_t>(change.nSpan, 1) - 1;
    nLast = std::min(nLast, nTextSize - 1);
    const TracedText::stOrigin last = traced.Origin(nLast, lastCursor);
    const bool bOneLine = last.nLine == origin.nLine && last.nColumn >= origin.nColumn;
    return bOneLine ? last.nColumn - origin.nColumn + 1
                    : traced.Line(origin.nIndex).size() - origin.nColumn + 1;
}

void TracedSection::NextChange() {
    bHasNext = pMerge->Next(nextChange);
    if (!bHasNext) return;
    const TracedText::stOrigin origin = traced.Origin(nextChange.nPos, cursor);
    const std::size_t nLength = Length(nextChange, origin, cursor);
    next = stPending{origin.nLine, origin.nColumn, nextChange.kind, origin.nIndex, 0, nLength};
}

void TracedSection::OrderPending() {
    unpacked.assign(changes.begin(), changes.end());
    // In the order of the text, the origins are found in one walk. Each
    // filter's changes come in that order: only the seven runs are merged, by
    // position, which no two changes share.
    order.clear();
    for (std::size_t nChange = 0; nChange < unpacked.size(); ++nChange) {
        order.emplace_back(unpacked[nChange].nPos, nChange);
    }
    std::sort(order.begin(), order.end());
    const std::size_t nNotes = pending.size();
    TracedText::stCursor walk;
    for (const auto& itOrder : order) {
        const TracedText::stOrigin origin = traced.Origin(itOrder.first, walk);
        const stChange& change = unpacked[itOrder.second];
        pending.push_back(stPending{origin.nLine, origin.nColumn, change.kind, origin.nIndex,
                                    itOrder.second, Length(change, origin, walk)});
    }
    auto changesPos = [this](const stPending& note) {
        return note.nChange == std::string::npos ? 0 : unpacked[note.nChange].nPos;
    };
    auto before = [&changesPos](const stPending& a, const stPending& b) {
        return Before(a.nLine, a.nColumn, a.kind, changesPos(a), b.nLine, b.nColumn, b.kind,
                      changesPos(b));
    };
    const auto itChanges = pending.begin() + static_cast<std::ptrdiff_t>(nNotes);
    std::sort(itChanges, pending.end(), before);
    if (nNotes > 0) std::inplace_merge(pending.begin(), itChanges, pending.end(), before);
}

void TracedSection::FileHeaderOnly() {
    // The notes are told with their lines, made here as filing makes them.
    traced.MakeAsked();
    // The notes on the header were taken first.
    auto itBody = std::find_if(pending.begin(), pending.end(), [](const stPending& note) {
        return note.kind != DIAGNOSTIC_KIND_SECTION && note.kind != DIAGNOSTIC_KIND_UNPLAYED;
    });
    pending.erase(itBody, pending.end());
    changes.clear();
    bChangesInOrder = true;
    nTold = 0;
    nNextNote = 0;
    bHasNext = false;
    strFiltered.clear();
    origins.Clear();
}

std::size_t TracedSection::Tell(DiagnosticSink& sink, stDiagnostic& diagnostic, std::size_t nMost) {
    const std::size_t nStart = nTold;
    const std::size_t nEnd = nStart + std::min(nMost, Diagnostics() - nStart);
    diagnostic.bError = false;
    for (; nTold < nEnd; ++nTold) {
        const stPending* pNote = nullptr;
        const stChange* pChange = nullptr;
        bool bTellsNext = false;
        if (bChangesInOrder) {
            // The notes and the changes merged; at the same place and kind,
            // the note comes first.
            bTellsNext = bHasNext &&
                         (nNextNote == pending.size() ||
                          Before(next.nLine, next.nColumn, next.kind, 0, pending[nNextNote].nLine,
                                 pending[nNextNote].nColumn, pending[nNextNote].kind, 0));
            if (bTellsNext) {
                pNote = &next;
                pChange = &nextChange;
            } else {
                pNote = &pending[nNextNote++];
            }
        } else {
            pNote = &pending[nTold];
            if (pNote->nChange != std::string::npos) pChange = &unpacked[pNote->nChange];
        }
        const stPending& note = *pNote;
        diagnostic.nLine = note.nLine;
        diagnostic.nColumn = static_cast<long>(note.nColumn);
        diagnostic.nLength = static_cast<long>(note.nLength);
        diagnostic.kind = note.kind;
        // Worded now, in memory reused from one diagnostic to the next.
        diagnostic.strText.clear();
        if (pChange != nullptr) {
            DescribeChange(*pChange, diagnostic.strText);
        } else if (note.kind == DIAGNOSTIC_KIND_UNPLAYED) {
            diagnostic.strText += "channel section " + std::to_string(nNumber) +
                                  " plays on no channel; only the first " +
                                  std::to_string(kPlayedChannels) + " are played";
        } else {
            diagnostic.strText += DiagnosticNoteText(note.kind);
        }
        sink.Report(diagnostic, traced.Line(note.nLineIndex));
        if (bTellsNext) NextChange();
    }
    return nEnd - nStart;
}

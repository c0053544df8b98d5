// Filing a traced channel section: the reporting chain, the origins of its
// changes, the order of the file and the words of each diagnostic.
#include "converter/tracedsection.h"

#include <algorithm>

#include "util/stringutil.h"

void TracedSection::Start(std::unique_ptr<stToken> pTokenSection,
                          std::unique_ptr<TokenVector> pTokenVector, int nNumber,
                          bool bRemoveInstruments, const OriginSink* pOrigins, bool bDiagnostics) {
    this->pTokenSection = std::move(pTokenSection);
    this->pTokenVector = std::move(pTokenVector);
    this->nNumber = nNumber;
    this->bRemoveInstruments = bRemoveInstruments;
    this->pOrigins = pOrigins;
    this->bDiagnostics = bDiagnostics;
    traced.Clear();
    pending.clear();
    nTold = 0;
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
    if (pOrigins != nullptr) {
        traced.MapKept(strFiltered, rewrites, origins.spans);
        if (pOrigins->Prepares()) pOrigins->Prepare(origins.spans, origins.strPrepared);
    }
    if (!bDiagnostics) {
        pending.clear();
        nTold = 0;
        remove(strFiltered, ' ');
        return;
    }
    // In the order of the text, the origins are found in one walk; that is
    // the file's order too but where a remark line gives its text twice.
    // Each filter's changes come in that order: only the seven runs are
    // merged, by position, which no two changes share.
    order.clear();
    for (std::size_t nChange = 0; nChange < changes.size(); ++nChange) {
        order.emplace_back(changes[nChange].nPos, nChange);
    }
    std::sort(order.begin(), order.end());
    const std::size_t nNotes = pending.size();
    TracedText::stCursor cursor;
    for (const auto& itOrder : order) {
        const TracedText::stOrigin origin = traced.Origin(itOrder.first, cursor);
        const stChange& change = changes[itOrder.second];
        // What the change is about ends at the origin of its last byte, found
        // from the first on; the rest of the line when it goes on to another.
        std::size_t nLast = itOrder.first + std::max<std::size_t>(change.nSpan, 1) - 1;
        nLast = std::min(nLast, strFiltered.size() - 1);
        TracedText::stCursor lastCursor = cursor;
        const TracedText::stOrigin last = traced.Origin(nLast, lastCursor);
        const bool bOneLine = last.nLine == origin.nLine && last.nColumn >= origin.nColumn;
        const std::size_t nLength = bOneLine
                                        ? last.nColumn - origin.nColumn + 1
                                        : traced.Line(origin.nIndex).size() - origin.nColumn + 1;
        pending.push_back(stPending{origin.nLine, origin.nColumn, change.kind, origin.nIndex,
                                    itOrder.second, nLength});
    }
    // The file's order: by line, then column, then kind; the same place twice
    // keeps the order of the text. The notes and the changes are each in that
    // order already, but for a text given twice.
    auto changesPos = [this](const stPending& note) {
        return note.nChange == std::string::npos ? 0 : changes[note.nChange].nPos;
    };
    auto before = [&changesPos](const stPending& a, const stPending& b) {
        if (a.nLine != b.nLine) return a.nLine < b.nLine;
        if (a.nColumn != b.nColumn) return a.nColumn < b.nColumn;
        if (a.kind != b.kind) return a.kind < b.kind;
        return changesPos(a) < changesPos(b);
    };
    const auto itChanges = pending.begin() + static_cast<std::ptrdiff_t>(nNotes);
    if (!std::is_sorted(itChanges, pending.end(), before))
        std::sort(itChanges, pending.end(), before);
    if (nNotes > 0) std::inplace_merge(pending.begin(), itChanges, pending.end(), before);
    nTold = 0;
    remove(strFiltered, ' ');
}

void TracedSection::FileHeaderOnly() {
    // The notes on the header were taken first.
    auto itBody = std::find_if(pending.begin(), pending.end(), [](const stPending& note) {
        return note.kind != DIAGNOSTIC_KIND_SECTION && note.kind != DIAGNOSTIC_KIND_UNPLAYED;
    });
    pending.erase(itBody, pending.end());
    nTold = 0;
    strFiltered.clear();
    origins.Clear();
}

std::size_t TracedSection::Tell(DiagnosticSink& sink, stDiagnostic& diagnostic, std::size_t nMost) {
    const std::size_t nStart = nTold;
    const std::size_t nEnd = nStart + std::min(nMost, pending.size() - nStart);
    diagnostic.bError = false;
    for (; nTold < nEnd; ++nTold) {
        const stPending& note = pending[nTold];
        diagnostic.nLine = note.nLine;
        diagnostic.nColumn = static_cast<long>(note.nColumn);
        diagnostic.nLength = static_cast<long>(note.nLength);
        diagnostic.kind = note.kind;
        // Worded now, in memory reused from one diagnostic to the next.
        diagnostic.strText.clear();
        if (note.nChange != std::string::npos) {
            DescribeChange(changes[note.nChange], diagnostic.strText);
        } else if (note.kind == DIAGNOSTIC_KIND_UNPLAYED) {
            diagnostic.strText += "channel section " + std::to_string(nNumber) +
                                  " plays on no channel; only the first " +
                                  std::to_string(kPlayedChannels) + " are played";
        } else {
            diagnostic.strText += DiagnosticNoteText(note.kind);
        }
        sink.Report(diagnostic, traced.Line(note.nLineIndex));
    }
    return nEnd - nStart;
}

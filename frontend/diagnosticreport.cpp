// Rendering, keeping and counting the diagnostics of one run.
#include "frontend/diagnosticreport.h"

#include <algorithm>
#include <iterator>
#include <string>

// Renders diagnostics into a growing buffer, counts them and keeps records up to a limit, then
// writes the text to the error stream in large pieces. The report's own buffer takes what is told
// to it directly; Fork hands out separate buffers, and Join adds their counts, records and text to
// the report. Parts must be joined in the order their text is to appear, and before Finish, which
// writes the pending text and then the summary from the joined counts.
DiagnosticReport::Rendered::Rendered(bool bRenders, bool bKeep, stKeptRecords keptHow,
                                     std::vector<stDiagnostic>* pKeepInto)
    : counts(DIAGNOSTIC_KIND_TEMPO + 1, 0),
      bRender(bRenders),
      kept(keptHow),
      pKeep(!bKeep                 ? nullptr
            : pKeepInto != nullptr ? pKeepInto
                                   : &records) {}

void DiagnosticReport::Rendered::Report(const stDiagnostic& diagnostic,
                                        std::string_view svSourceLine) {
    // Counted before the limit is checked, so the summary covers diagnostics whose records are not
    // kept.
    ++counts[static_cast<std::size_t>(diagnostic.kind)];
    if (diagnostic.bError) ++nErrors;
    if (pKeep != nullptr && pKeep->size() < kept.nLimit) {
        if (kept.bTexts) {
            pKeep->push_back(diagnostic);
        } else {
            // Copies everything but the text and the source line; the latter is added below when
            // asked for.
            stDiagnostic place;
            place.strFile = diagnostic.strFile;
            place.nLine = diagnostic.nLine;
            place.nColumn = diagnostic.nColumn;
            place.nLength = diagnostic.nLength;
            place.kind = diagnostic.kind;
            place.bError = diagnostic.bError;
            pKeep->push_back(std::move(place));
        }
        if (kept.bSourceLines)
            pKeep->back().strSourceLine.assign(svSourceLine.data(), svSourceLine.size());
    }
    if (!bRender) return;
    const stDiagnosticView view = ViewOf(diagnostic, svSourceLine);
    const std::size_t nBound = DiagnosticSizeBound(view);
    // The memory only grows, by doubling, and is kept when the bytes are
    // written: it is filled with zeros once, not once per diagnostic.
    if (bytes.size() - nUsed < nBound) bytes.resize(std::max(2 * bytes.size(), nUsed + nBound));
    char* const pStart = bytes.data() + nUsed;
    // The bound only reserves room; nUsed grows by the bytes really written.
    nUsed += static_cast<std::size_t>(WriteDiagnostic(pStart, view) - pStart);
}

DiagnosticReport::DiagnosticReport(std::ostream* pErrorStream,
                                   std::vector<stDiagnostic>* pRecordsInto, bool bRenderAhead,
                                   stKeptRecords keptHow)
    : pErrors(pErrorStream),
      pRecords(pRecordsInto),
      bParts(bRenderAhead),
      kept(keptHow),
      own(pErrorStream != nullptr, pRecordsInto != nullptr, keptHow, pRecordsInto) {}

void DiagnosticReport::Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) {
    own.Report(diagnostic, svSourceLine);
    // Without an error stream nothing is rendered, so the size stays 0 and this never triggers.
    if (own.Size() >= kFlushSize) Flush();
}

std::unique_ptr<DiagnosticSink> DiagnosticReport::Fork() {
    if (!bParts) return nullptr;
    // The part gets no vector to keep into, so it fills its own records and shares no memory with
    // the report until joined.
    return std::make_unique<Rendered>(pErrors != nullptr, pRecords != nullptr, kept);
}

void DiagnosticReport::Join(DiagnosticSink& part) {
    auto* const pPart = dynamic_cast<Rendered*>(&part);
    if (pPart == nullptr) return;
    for (std::size_t nKind = 0; nKind < own.counts.size(); ++nKind) {
        own.counts[nKind] += pPart->counts[nKind];
        // Zeroed once taken, so joining the same part again counts nothing twice.
        pPart->counts[nKind] = 0;
    }
    own.nErrors += pPart->nErrors;
    pPart->nErrors = 0;
    if (pRecords != nullptr) {
        // With a limit of 100 and 97 records held, a part's 5 records give 3 taken and 2 dropped.
        // The inner min keeps the unsigned subtraction from wrapping when the caller's vector
        // already holds more than the limit.
        const std::size_t nRoom = kept.nLimit - std::min(kept.nLimit, pRecords->size());
        const std::size_t nTaken = std::min(nRoom, pPart->records.size());
        pRecords->insert(
            pRecords->end(), std::make_move_iterator(pPart->records.begin()),
            std::make_move_iterator(pPart->records.begin() + static_cast<std::ptrdiff_t>(nTaken)));
        pPart->records.clear();
    }
    if (pErrors != nullptr && pPart->Size() > 0) {
        // What this sink was told itself came first.
        Flush();
        pErrors->write(pPart->Data(), static_cast<std::streamsize>(pPart->Size()));
    }
    pPart->ClearBytes();
}

void DiagnosticReport::Finish() {
    if (pErrors == nullptr || bFinished) return;
    // A second call writes no second summary.
    bFinished = true;
    Flush();
    const std::string strSummary = FormatSummaryOfCounts(own.counts, own.nErrors);
    pErrors->write(strSummary.data(), static_cast<std::streamsize>(strSummary.size()));
    pErrors->flush();
}

void DiagnosticReport::Flush() {
    if (own.Size() == 0 || pErrors == nullptr) return;
    pErrors->write(own.Data(), static_cast<std::streamsize>(own.Size()));
    own.ClearBytes();
}

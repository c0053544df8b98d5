// Rendering, keeping and counting the diagnostics of one run.
#include "frontend/diagnosticreport.h"

#include <system_error>

DiagnosticReport::DiagnosticReport(std::ostream* pErrors, std::vector<stDiagnostic>* pRecords,
                                   bool bBackground)
    : pErrors(pErrors), pRecords(pRecords), counts(DIAGNOSTIC_KIND_TEMPO + 1, 0) {
    if (pErrors == nullptr) return;
    buffer.resize(kFlushSize);
    if (!bBackground) return;
    try {
        worker = std::thread(&DiagnosticReport::Work, this);
    } catch (const std::system_error&) {
        // Without a thread the diagnostics are rendered as they come.
    }
}

DiagnosticReport::~DiagnosticReport() {
    Stop();
}

void DiagnosticReport::Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) {
    ++counts[static_cast<std::size_t>(diagnostic.kind)];
    if (diagnostic.bError) ++nErrors;
    if (pRecords != nullptr) {
        pRecords->push_back(diagnostic);
        pRecords->back().strSourceLine.assign(svSourceLine.data(), svSourceLine.size());
    }
    if (pErrors == nullptr) return;
    const stShownLine shown = ShownPart(diagnostic, svSourceLine);
    if (!worker.joinable()) {
        Render(diagnostic, shown);
        return;
    }
    if (pFilling == nullptr) {
        std::unique_lock<std::mutex> lock(mutex);
        if (spare.empty() && nBatches < kBatches) {
            ++nBatches;
            pFilling = std::make_unique<stBatch>();
        } else {
            readyChanged.wait(lock, [this] { return !spare.empty(); });
            pFilling = std::move(spare.front());
            spare.pop_front();
        }
    }
    // Copied field by field: the strings keep their memory from batch to batch.
    stItem& item = pFilling->items[pFilling->nUsed++];
    item.diagnostic.strFile = diagnostic.strFile;
    item.diagnostic.nLine = diagnostic.nLine;
    item.diagnostic.nColumn = diagnostic.nColumn;
    item.diagnostic.kind = diagnostic.kind;
    item.diagnostic.bError = diagnostic.bError;
    item.diagnostic.strText = diagnostic.strText;
    item.strShown.assign(shown.svBytes.data(), shown.svBytes.size());
    item.nStart = shown.nStart;
    item.bCutAfter = shown.bCutAfter;
    if (pFilling->nUsed == kBatchSize) HandOver();
}

void DiagnosticReport::HandOver() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ready.push_back(std::move(pFilling));
    }
    readyChanged.notify_all();
}

void DiagnosticReport::Work() {
    for (;;) {
        std::unique_ptr<stBatch> pBatch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            readyChanged.wait(lock, [this] { return !ready.empty() || bStopping; });
            if (ready.empty()) break;
            pBatch = std::move(ready.front());
            ready.pop_front();
        }
        for (std::size_t nItem = 0; nItem < pBatch->nUsed; ++nItem) {
            const stItem& item = pBatch->items[nItem];
            Render(item.diagnostic, stShownLine{item.strShown, item.nStart, item.bCutAfter});
        }
        pBatch->nUsed = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            spare.push_back(std::move(pBatch));
        }
        readyChanged.notify_all();
    }
    Flush();
}

void DiagnosticReport::Stop() {
    if (!worker.joinable()) return;
    if (pFilling != nullptr && pFilling->nUsed > 0) HandOver();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        bStopping = true;
    }
    readyChanged.notify_all();
    worker.join();
}

void DiagnosticReport::Finish() {
    if (pErrors == nullptr || bFinished) return;
    bFinished = true;
    // The thread writes what it was handed, in order, and ends.
    Stop();
    Flush();
    const std::string strSummary = FormatSummaryOfCounts(counts, nErrors);
    pErrors->write(strSummary.data(), static_cast<std::streamsize>(strSummary.size()));
    pErrors->flush();
}

void DiagnosticReport::Render(const stDiagnostic& diagnostic, const stShownLine& shown) {
    const std::size_t nBound = DiagnosticSizeBound(diagnostic, shown.svBytes.size());
    if (buffer.size() - nUsed < nBound) {
        Flush();
        if (buffer.size() < nBound) buffer.resize(nBound);
    }
    char* const pStart = buffer.data() + nUsed;
    nUsed += static_cast<std::size_t>(WriteDiagnostic(pStart, diagnostic, shown) - pStart);
}

void DiagnosticReport::Flush() {
    if (nUsed == 0) return;
    pErrors->write(buffer.data(), static_cast<std::streamsize>(nUsed));
    nUsed = 0;
}

// Rendering, keeping and counting the diagnostics of one run.
#include "frontend/diagnosticreport.h"

#include <cstring>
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
    const stDiagnosticView view = ViewOf(diagnostic, svSourceLine);
    if (!worker.joinable()) {
        Render(view);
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
        pFilling->strBytes.reserve(kBatchBytes + kBatchBytes / 4);
    }
    const stPacked packed{view.nLine,         view.nColumn,         view.kind,
                          view.bError,        view.shown.bCutAfter, view.shown.nStart,
                          view.svFile.size(), view.svText.size(),   view.shown.svBytes.size()};
    std::string& strBytes = pFilling->strBytes;
    strBytes.append(reinterpret_cast<const char*>(&packed), sizeof packed);
    strBytes.append(view.svFile.data(), view.svFile.size());
    strBytes.append(view.svText.data(), view.svText.size());
    strBytes.append(view.shown.svBytes.data(), view.shown.svBytes.size());
    if (strBytes.size() >= kBatchBytes) HandOver();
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
        const std::string& strBytes = pBatch->strBytes;
        for (std::size_t nPos = 0; nPos < strBytes.size();) {
            stPacked packed;
            std::memcpy(&packed, strBytes.data() + nPos, sizeof packed);
            const char* const pFile = strBytes.data() + nPos + sizeof packed;
            const char* const pText = pFile + packed.nFile;
            const char* const pShown = pText + packed.nText;
            Render(stDiagnosticView{
                {pFile, packed.nFile},
                packed.nLine,
                packed.nColumn,
                packed.kind,
                packed.bError,
                {pText, packed.nText},
                stShownLine{{pShown, packed.nShown}, packed.nStart, packed.bCutAfter}});
            nPos += sizeof packed + packed.nFile + packed.nText + packed.nShown;
        }
        pBatch->strBytes.clear();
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
    if (pFilling != nullptr && !pFilling->strBytes.empty()) HandOver();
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

void DiagnosticReport::Render(const stDiagnosticView& view) {
    const std::size_t nBound = DiagnosticSizeBound(view);
    if (buffer.size() - nUsed < nBound) {
        Flush();
        if (buffer.size() < nBound) buffer.resize(nBound);
    }
    char* const pStart = buffer.data() + nUsed;
    nUsed += static_cast<std::size_t>(WriteDiagnostic(pStart, view) - pStart);
}

void DiagnosticReport::Flush() {
    if (nUsed == 0) return;
    pErrors->write(buffer.data(), static_cast<std::streamsize>(nUsed));
    nUsed = 0;
}

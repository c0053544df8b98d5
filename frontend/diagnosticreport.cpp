// Rendering, keeping and counting the diagnostics of one run.
#include "frontend/diagnosticreport.h"

#include "frontend/diagnosticprinter.h"

void DiagnosticReport::Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) {
    ++counts[static_cast<std::size_t>(diagnostic.kind)];
    if (diagnostic.bError) ++nErrors;
    if (pRecords != nullptr) {
        pRecords->push_back(diagnostic);
        pRecords->back().strSourceLine.assign(svSourceLine.data(), svSourceLine.size());
    }
    if (pErrors == nullptr) return;
    const std::size_t nBound = DiagnosticSizeBound(diagnostic, svSourceLine);
    if (buffer.size() - nUsed < nBound) {
        Flush();
        if (buffer.size() < nBound) buffer.resize(nBound);
    }
    char* const pStart = buffer.data() + nUsed;
    nUsed += static_cast<std::size_t>(WriteDiagnostic(pStart, diagnostic, svSourceLine) - pStart);
}

void DiagnosticReport::Finish() {
    if (pErrors == nullptr) return;
    Flush();
    const std::string strSummary = FormatSummaryOfCounts(counts, nErrors);
    pErrors->write(strSummary.data(), static_cast<std::streamsize>(strSummary.size()));
    pErrors->flush();
}

void DiagnosticReport::Flush() {
    pErrors->write(buffer.data(), static_cast<std::streamsize>(nUsed));
    nUsed = 0;
}

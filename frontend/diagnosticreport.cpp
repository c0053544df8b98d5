// Rendering, keeping and counting the diagnostics of one run.
#include "frontend/diagnosticreport.h"

#include "frontend/diagnosticprinter.h"

namespace {
constexpr std::size_t kFlushSize = 1 << 16;
}

void DiagnosticReport::Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) {
    ++counts[static_cast<std::size_t>(diagnostic.kind)];
    if (diagnostic.bError) ++nErrors;
    if (pRecords != nullptr) {
        pRecords->push_back(diagnostic);
        pRecords->back().strSourceLine.assign(svSourceLine.data(), svSourceLine.size());
    }
    if (pErrors == nullptr) return;
    AppendDiagnostic(strBuffer, diagnostic, svSourceLine);
    if (strBuffer.size() >= kFlushSize) Flush();
}

void DiagnosticReport::Finish() {
    if (pErrors == nullptr) return;
    strBuffer += FormatSummaryOfCounts(counts, nErrors);
    Flush();
    pErrors->flush();
}

void DiagnosticReport::Flush() {
    pErrors->write(strBuffer.data(), static_cast<std::streamsize>(strBuffer.size()));
    strBuffer.clear();
}

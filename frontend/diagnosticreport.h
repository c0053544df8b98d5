// The front end's diagnostic sink: renders each diagnostic to the error
// stream as it comes, keeps the records when asked to, and counts them for
// the summary line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "converter/diagnosticsink.h"

class DiagnosticReport : public DiagnosticSink {
  public:
    /// `pErrors` and `pRecords` are borrowed and may be null.
    DiagnosticReport(std::ostream* pErrors, std::vector<stDiagnostic>* pRecords)
        : pErrors(pErrors), pRecords(pRecords), counts(DIAGNOSTIC_KIND_TEMPO + 1, 0) {
        if (pErrors != nullptr) buffer.resize(kFlushSize);
    }
    DiagnosticReport(const DiagnosticReport&) = delete;
    DiagnosticReport& operator=(const DiagnosticReport&) = delete;

    void Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) override;
    /// Writes what is still buffered, then the summary line.
    void Finish();

  private:
    static constexpr std::size_t kFlushSize = 1 << 16;

    void Flush();

    std::ostream* pErrors;
    std::vector<stDiagnostic>* pRecords;
    std::vector<long> counts;
    long nErrors = 0;
    /// Rendered diagnostics not yet written: the stream gets them in large
    /// pieces, whatever its own buffering.
    std::vector<char> buffer;
    std::size_t nUsed = 0;
};

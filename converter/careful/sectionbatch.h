// Channel sections filed together, on one worker: a score of many small
// sections hands them over a batch at a time, not one by one. A batch may
// carry a part of the diagnostic sink, to which the worker tells the
// diagnostics of its sections as soon as they are filed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "converter/careful/tracedsection.h"
#include "converter/records/diagnosticsink.h"

class SectionBatch {
  public:
    /// The diagnostics a batch tells its part at most; the rest are told in
    /// their turn, so that a section full of changes is not held in memory
    /// rendered as a whole.
    static constexpr std::size_t kMostToldAhead = 1 << 12;

    /// A section added at the end; its memory is one of an earlier batch.
    TracedSection& Add() {
        if (nUsed == sections.size()) sections.push_back(std::make_unique<TracedSection>());
        return *sections[nUsed++];
    }
    /// Takes the last section out of the batch.
    std::unique_ptr<TracedSection> TakeLast() {
        --nUsed;
        std::unique_ptr<TracedSection> pLast = std::move(sections[nUsed]);
        sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(nUsed));
        return pLast;
    }
    std::size_t Size() const { return nUsed; }
    TracedSection& operator[](std::size_t nIndex) { return *sections[nIndex]; }
    /// Empties the batch; its sections keep their memory.
    void Clear() { nUsed = 0; }

    /// The part of the sink that the diagnostics are told to ahead of their
    /// turn, as diagnostics of file `strFile`; null for none.
    void TellAheadTo(std::unique_ptr<DiagnosticSink> pSinkPart, const std::string& strFile) {
        pPart = std::move(pSinkPart);
        diagnostic.strFile = strFile;
    }
    DiagnosticSink* Part() { return pPart.get(); }

    /// Files every section, and tells its part the first diagnostics.
    void File() {
        std::size_t nLeft = kMostToldAhead;
        for (std::size_t nIndex = 0; nIndex < nUsed; ++nIndex) {
            sections[nIndex]->File();
            if (pPart != nullptr) nLeft -= sections[nIndex]->Tell(*pPart, diagnostic, nLeft);
        }
    }

  private:
    std::vector<std::unique_ptr<TracedSection>> sections;
    std::size_t nUsed = 0;
    std::unique_ptr<DiagnosticSink> pPart;
    stDiagnostic diagnostic;
};

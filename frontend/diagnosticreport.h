// The front end's diagnostic sink: renders each diagnostic to the error
// stream in the order they come, keeps the records when asked to, and counts
// them for the summary line. Rendering may run on a thread of its own while
// the conversion goes on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "converter/diagnosticsink.h"
#include "frontend/diagnosticprinter.h"

class DiagnosticReport : public DiagnosticSink {
  public:
    /// `pErrors` and `pRecords` are borrowed and may be null. With
    /// `bBackground` the diagnostics are rendered and written on a thread of
    /// its own; then nothing else may write to `*pErrors` until `Finish`.
    DiagnosticReport(std::ostream* pErrors, std::vector<stDiagnostic>* pRecords, bool bBackground);
    ~DiagnosticReport() override;
    DiagnosticReport(const DiagnosticReport&) = delete;
    DiagnosticReport& operator=(const DiagnosticReport&) = delete;

    void Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) override;
    /// Writes everything still pending, then the summary line.
    void Finish();

  private:
    static constexpr std::size_t kFlushSize = 1 << 16;
    static constexpr std::size_t kBatchBytes = 1 << 18;
    static constexpr std::size_t kBatches = 3;

    // What a batch holds of one diagnostic, followed by the bytes of its
    // file name, its text and the shown part of its line.
    struct stPacked {
        long nLine;
        long nColumn;
        DiagnosticKind kind;
        bool bError;
        bool bCutAfter;
        std::size_t nStart;
        std::size_t nFile;
        std::size_t nText;
        std::size_t nShown;
    };
    // Diagnostics handed to the rendering thread together, packed one after
    // the other; batches go back and forth and keep their memory.
    struct stBatch {
        std::string strBytes;
    };

    void Render(const stDiagnosticView& view);
    void Flush();
    /// The rendering thread: renders full batches in order until told to stop.
    void Work();
    /// Passes the batch being filled to the rendering thread.
    void HandOver();
    void Stop();

    std::ostream* pErrors;
    std::vector<stDiagnostic>* pRecords;
    std::vector<long> counts;
    long nErrors = 0;
    bool bFinished = false;
    /// Rendered diagnostics not yet written: the stream gets them in large
    /// pieces, whatever its own buffering. Used by one thread only.
    std::vector<char> buffer;
    std::size_t nUsed = 0;

    std::unique_ptr<stBatch> pFilling;
    std::mutex mutex;
    std::condition_variable readyChanged;
    std::deque<std::unique_ptr<stBatch>> ready;  // full, in order
    std::deque<std::unique_ptr<stBatch>> spare;  // rendered, to be filled again
    std::size_t nBatches = 0;
    bool bStopping = false;
    std::thread worker;
};

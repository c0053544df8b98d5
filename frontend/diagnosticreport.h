// The front end's diagnostic sink: renders each diagnostic to the error
// stream in the order they come, keeps the records when asked to, and counts
// them for the summary line. Its parts render diagnostics on other threads,
// each into its own memory, until they are joined in order.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "conversion/diagnosticprinter.h"
#include "converter/records/diagnosticsink.h"

/// Which records a report keeps: at most `nLimit`, the first ones, and each
/// with its source line or without (a face that has the text leaves them out:
/// a long line with many changes would be copied once per change), and with
/// its text or without (a face that reads the rendered text wants the places).
struct stKeptRecords {
    std::size_t nLimit = static_cast<std::size_t>(-1);
    bool bSourceLines = true;
    bool bTexts = true;
};

class DiagnosticReport : public DiagnosticSink {
  public:
    /// `pErrorStream` and `pRecordsInto` are borrowed and may be null. With
    /// `bRenderAhead` it hands out parts to render diagnostics ahead of their
    /// turn; without, for a stream shared with other messages, every
    /// diagnostic is rendered as it is told.
    DiagnosticReport(std::ostream* pErrorStream, std::vector<stDiagnostic>* pRecordsInto,
                     bool bRenderAhead, stKeptRecords keptHow = {});

    void Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) override;
    std::unique_ptr<DiagnosticSink> Fork() override;
    void Join(DiagnosticSink& part) override;
    /// Writes everything still pending, then the summary line.
    void Finish() override;

    /// How many diagnostics of each kind were told so far, the joined parts'
    /// among them (indexed by DiagnosticKind), and how many were errors.
    const std::vector<long>& Counts() const { return own.counts; }
    long Errors() const { return own.nErrors; }

  private:
    static constexpr std::size_t kFlushSize = 1 << 16;

    // Rendered diagnostics and their counts, not yet written.
    class Rendered : public DiagnosticSink {
      public:
        /// Renders the diagnostics with `bRenders`; keeps their records with
        /// `bKeep`, as `keptHow` says, in `*pKeepInto`, or in `records` when
        /// that is null.
        Rendered(bool bRenders, bool bKeep, stKeptRecords keptHow,
                 std::vector<stDiagnostic>* pKeepInto = nullptr);
        void Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) override;
        std::size_t Size() const { return nUsed; }
        const char* Data() const { return bytes.data(); }
        void ClearBytes() { nUsed = 0; }

        std::vector<long> counts;
        long nErrors = 0;
        /// A part's records, until it is joined.
        std::vector<stDiagnostic> records;

      private:
        const bool bRender;
        const stKeptRecords kept;
        std::vector<stDiagnostic>* const pKeep;
        std::vector<char> bytes;
        std::size_t nUsed = 0;
    };

    void Flush();

    std::ostream* pErrors;
    std::vector<stDiagnostic>* pRecords;
    const bool bParts;
    const stKeptRecords kept;
    bool bFinished = false;
    /// What is told to this sink itself: the stream gets it in large pieces,
    /// whatever its own buffering.
    Rendered own;
};

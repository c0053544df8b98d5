// Where the converter and the custom MML reader send their diagnostics: the
// front end decides how they are shown and whether they are kept.
#pragma once

#include <memory>
#include <string_view>

#include "converter/records/diagnostic.h"

class DiagnosticSink {
  public:
    virtual ~DiagnosticSink() = default;
    /// Takes one diagnostic, in the order they are to be shown. Its source
    /// line comes as `svSourceLine`, valid only during the call, and not in
    /// the record's `strSourceLine`, which is left empty: a long line with
    /// many diagnostics is then never copied once per diagnostic.
    virtual void Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) = 0;
    /// A part of this sink that may be told diagnostics on another thread,
    /// to be passed on to this sink later, in order, by `Join`; null (the
    /// default) where diagnostics are to be told to this sink as they come.
    virtual std::unique_ptr<DiagnosticSink> Fork() { return nullptr; }
    /// Takes, on the thread that reports to this sink, what `part` (forked
    /// from it) was told since it was forked or last joined, as if it were
    /// told now; the part is then empty and may be told more.
    virtual void Join(DiagnosticSink& part) { static_cast<void>(part); }
    /// Told once the conversion is over, whatever its outcome: what the sink
    /// still holds may be written now.
    virtual void Finish() {}
};

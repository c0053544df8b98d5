// A diagnostic sink that keeps nothing: the careful path, run for the origins
// of the MSD bytes only, tells its diagnostics to it.
#pragma once

#include <memory>
#include <string_view>

#include "converter/records/diagnosticsink.h"

class QuietSink : public DiagnosticSink {
  public:
    void Report(const stDiagnostic& /*diagnostic*/, std::string_view /*svSourceLine*/) override {}
    /// A part, so that sections are still filed on worker threads.
    std::unique_ptr<DiagnosticSink> Fork() override { return std::make_unique<QuietSink>(); }
};

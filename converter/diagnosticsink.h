// Where the converter and the custom MML reader send their diagnostics: the
// front end decides how they are shown and whether they are kept.
#pragma once

#include <string_view>

#include "converter/diagnostic.h"

class DiagnosticSink {
  public:
    virtual ~DiagnosticSink() = default;
    /// Takes one diagnostic, in the order they are to be shown. Its source
    /// line comes as `svSourceLine`, valid only during the call, and not in
    /// the record's `strSourceLine`, which is left empty: a long line with
    /// many diagnostics is then never copied once per diagnostic.
    virtual void Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) = 0;
};

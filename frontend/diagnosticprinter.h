// Renders diagnostics the way GCC and Clang do: "NAME:LINE:COL: warning:
// TEXT [KIND]", then the source line and a caret under the column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "converter/diagnostic.h"

/// The whole block of one diagnostic: its first line and, when it has a
/// line, the source line and the caret line, each ending in "\n".
std::string FormatDiagnostic(const stDiagnostic& diagnostic);

/// Appends the block of `diagnostic` to `strOut`, taking the source line
/// from `svSourceLine` instead of the record.
void AppendDiagnostic(std::string& strOut, const stDiagnostic& diagnostic,
                      std::string_view svSourceLine);

/// The summary line, "quillbeat: 3 warnings (tie 2, volume 1)", with its "\n".
std::string FormatDiagnosticSummary(const std::vector<stDiagnostic>& diagnostics);

/// The summary line from counts per kind (indexed by DiagnosticKind) and the
/// number of errors among them.
std::string FormatSummaryOfCounts(const std::vector<long>& counts, long nErrors);

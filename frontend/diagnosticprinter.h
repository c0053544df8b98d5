// Renders diagnostics the way GCC and Clang do: "NAME:LINE:COL: warning:
// TEXT [KIND]", then the source line and a caret under the column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "converter/diagnostic.h"

/// The whole block of one diagnostic: its first line and, when it has a
/// line, the source line and the caret line, each ending in "\n".
std::string FormatDiagnostic(const stDiagnostic& diagnostic);

/// At least the bytes that `WriteDiagnostic` writes for these arguments.
std::size_t DiagnosticSizeBound(const stDiagnostic& diagnostic, std::string_view svSourceLine);

/// Writes the block of `diagnostic` at `pOut`, which has room for
/// `DiagnosticSizeBound` bytes, taking the source line from `svSourceLine`
/// instead of the record; returns the end of what it wrote.
char* WriteDiagnostic(char* pOut, const stDiagnostic& diagnostic, std::string_view svSourceLine);

/// The summary line, "quillbeat: 3 warnings (tie 2, volume 1)", with its "\n".
std::string FormatDiagnosticSummary(const std::vector<stDiagnostic>& diagnostics);

/// The summary line from counts per kind (indexed by DiagnosticKind) and the
/// number of errors among them.
std::string FormatSummaryOfCounts(const std::vector<long>& counts, long nErrors);

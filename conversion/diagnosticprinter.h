// Renders diagnostics the way GCC and Clang do: "NAME:LINE:COL: warning:
// TEXT [KIND]", then the source line and a caret under the column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "converter/records/diagnostic.h"

/// The whole block of one diagnostic: its first line and, when it has a
/// line, the source line and the caret line, each ending in "\n".
std::string FormatDiagnostic(const stDiagnostic& diagnostic);

/// The part of a source line that a diagnostic shows: all of a short line, a
/// window around the column of a long one.
struct stShownLine {
    std::string_view svBytes;
    std::size_t nStart;  // where the part starts in the line
    bool bCutAfter;      // the line goes on after the part
};
stShownLine ShownPart(const stDiagnostic& diagnostic, std::string_view svSourceLine);

/// What the rendering of a diagnostic needs, without owning it.
struct stDiagnosticView {
    std::string_view svFile;
    long nLine;
    long nColumn;
    DiagnosticKind kind;
    bool bError;
    std::string_view svText;
    stShownLine shown;
};
stDiagnosticView ViewOf(const stDiagnostic& diagnostic, std::string_view svSourceLine);

/// `svBytes` as the first line of a diagnostic shows a file's name or a
/// text: valid UTF-8 as it is, every other byte that is not printable ASCII
/// (a tab too) as <XX>.
std::string ShownText(std::string_view svBytes);

/// At least the bytes that `WriteDiagnostic` writes for `view`.
std::size_t DiagnosticSizeBound(const stDiagnosticView& view);

/// Writes the block of `view` at `pOut`, which has room for
/// `DiagnosticSizeBound` bytes; returns the end of what it wrote.
char* WriteDiagnostic(char* pOut, const stDiagnosticView& view);

/// The summary line, "quillbeat: 3 warnings (tie 2, volume 1)", with its "\n".
std::string FormatDiagnosticSummary(const std::vector<stDiagnostic>& diagnostics);

/// The summary line from counts per kind (indexed by DiagnosticKind) and the
/// number of errors among them.
std::string FormatSummaryOfCounts(const std::vector<long>& counts, long nErrors);

// Checking a score held in memory: the conversion as `quillbeat -w` runs it on
// the same bytes and settings, with every diagnostic placed at a byte offset
// of the text it is about. The faces (language server, page) build on this.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversionrequest.h"
#include "converter/records/diagnostic.h"

/// How a score is checked: the options of its conversion, and the bytes of
/// the custom MML file they name. Without them the named file cannot be
/// opened, as on the command line without the file.
struct stCheckSettings {
    stConversionOptions options;
    std::optional<std::string> strCustomMMLText;
};

/// What a check keeps of a diagnostic record: no file name and no line, and
/// the text shared by every record that says the same (a score may have
/// millions of diagnostics).
struct stPlacedRecord {
    /// As in stDiagnostic.
    long nLine = 0;
    long nColumn = 0;
    long nLength = 0;
    DiagnosticKind kind = DIAGNOSTIC_KIND_SYNTAX;
    bool bError = false;
    std::shared_ptr<const std::string> pText;
    /// What the first line says between "warning: " and the kind.
    const std::string& Text() const;
};

/// A diagnostic of a check with the byte range it covers in its text: the
/// score, or the custom MML file's text.
struct stPlacedDiagnostic {
    stPlacedRecord record;
    /// In the custom MML file, not in the score.
    bool bInCustomFile = false;
    /// Byte offset from the start of its text, and how many bytes it covers:
    /// the record's length, the rest of the line for a whole-line one (without
    /// a CR before the line feed), 0 at offset 0 for a whole-file one.
    std::size_t nOffset = 0;
    std::size_t nLength = 0;
};

struct stCheck {
    int nStatus = -1;
    /// The MSD file's bytes; empty when none was written.
    std::string strMsd;
    /// What the program printed (header and messages).
    std::string strConsole;
    std::vector<stPlacedDiagnostic> diagnostics;
};

/// The lines of a text as the converter reads them: a line ends at a line
/// feed (a CR before it is not part of the line) and a byte 26 ends the text.
class LineTable {
  public:
    /// `svLines` must outlive the table.
    explicit LineTable(std::string_view svLines);
    /// How many lines the text has (at least 1).
    long Lines() const { return static_cast<long>(starts.size()); }
    /// The byte offset where line `nLine` (from 1) starts.
    std::size_t Start(long nLine) const;
    /// The bytes of line `nLine` (from 1) without its line end; empty past
    /// the last line.
    std::string_view Line(long nLine) const;
    /// The line (from 1) that byte `nOffset` stands in.
    long LineOf(std::size_t nOffset) const;

  private:
    std::string_view svText;
    std::vector<std::size_t> starts;
    std::size_t nEnd = 0;  // the 26 or the text's end
};

/// Converts `svScore`, named `strScoreName` in messages, with -w and
/// `settings`, in memory.
stCheck CheckScore(std::string_view svScore, const std::string& strScoreName,
                   const stCheckSettings& settings);

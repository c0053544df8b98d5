// The diagnostics of one -w run, kept for the page's list: a small record for
// each, every text, file name and quoted source line once however many
// diagnostics share it, and the counts of the summary line. A diagnostic's
// block is rendered when the list shows it, the same bytes -w writes for it:
// a long line with millions of changes is never rendered, nor held, once per
// change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/diagnosticprinter.h"
#include "converter/records/diagnosticsink.h"

class DiagnosticList : public DiagnosticSink {
  public:
    /// Takes diagnostics in the order they are told; no part is forked, so
    /// that order is the one -w writes them in.
    void Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) override;

    std::size_t Size() const { return records.size(); }
    /// The blocks of diagnostics `nFirst` to `nFirst + nCount` (those that
    /// exist), one after the other, as -w writes them.
    std::string Render(std::size_t nFirst, std::size_t nCount) const;
    /// The summary line -w ends with, with its "\n".
    std::string Summary() const;
    /// How many diagnostics of each kind (indexed by DiagnosticKind).
    std::vector<long> Counts() const;

    /// The fields of diagnostic `nIndex`, its file's name and text as told,
    /// and the part of its source line that its block shows.
    stDiagnosticView ViewAt(std::size_t nIndex) const;

    /// Where diagnostic `nIndex` stands.
    struct stPlace {
        long nLine;
        long nColumn;
        long nLength;
        bool bError;
        bool bInFile;  // in the file named `svFile`, as a custom MML diagnostic
    };
    stPlace PlaceOf(std::size_t nIndex, std::string_view svFile) const;

  private:
    struct stRecord {
        long nLine;
        long nColumn;
        long nLength;
        std::uint32_t nText;
        std::uint32_t nSourceLine;
        std::uint16_t nFile;
        std::uint8_t kind;
        bool bError;
    };

    std::uint32_t TextIndex(const std::string& strText);
    std::uint32_t FileIndex(const std::string& strFile);
    std::uint32_t SourceLineIndex(std::uint32_t nFile, long nLine, std::string_view svSourceLine);

    // In blocks: millions of records are never moved to a larger array,
    // which would hold both for a moment.
    std::deque<stRecord> records;
    std::vector<std::string> texts;
    std::unordered_map<std::string, std::uint32_t> textIndex;
    std::vector<std::string> files;
    std::vector<std::string> sourceLines;
    /// The source line kept for a line of a file, found by the file's index
    /// and the line's number; and the one told last, which is most often the
    /// next one's too, with the bytes it was told from.
    std::unordered_map<std::uint64_t, std::uint32_t> sourceLineIndex;
    std::uint64_t nLastLineKey = 0;
    std::uint32_t nLastLine = 0;
    const char* pLastLineBytes = nullptr;
    std::vector<long> counts;
    long nErrors = 0;
};

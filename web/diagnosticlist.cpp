// Keeping the diagnostics of a run small, and rendering them when shown.
#include "web/diagnosticlist.h"

#include <algorithm>
#include <limits>

#include "conversion/diagnosticprinter.h"

namespace {

// Marks a record that quotes no source line; `ViewAt` checks for it before it indexes
// `sourceLines`.
constexpr std::uint32_t kNoSourceLine = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::uint32_t DiagnosticList::TextIndex(const std::string& strText) {
    // The size is taken before the text is appended, so a new text is mapped to the very position
    // `push_back` then gives it. A known text leaves both containers as they are.
    const auto [it, bNew] =
        textIndex.try_emplace(strText, static_cast<std::uint32_t>(texts.size()));
    if (bNew) texts.push_back(strText);
    return it->second;
}

std::uint32_t DiagnosticList::FileIndex(const std::string& strFile) {
    // A run names two or three files at most.
    const auto it = std::find(files.begin(), files.end(), strFile);
    if (it != files.end()) return static_cast<std::uint32_t>(it - files.begin());
    files.push_back(strFile);
    return static_cast<std::uint32_t>(files.size() - 1);
}

std::uint32_t DiagnosticList::SourceLineIndex(std::uint32_t nFile, long nLine,
                                              std::string_view svSourceLine) {
    if (nLine <= 0) return kNoSourceLine;
    const std::uint64_t nKey =
        (static_cast<std::uint64_t>(nFile) << 32) | static_cast<std::uint32_t>(nLine);
    // The same bytes as the last one told: nothing to compare.
    if (pLastLineBytes != nullptr && nKey == nLastLineKey &&
        svSourceLine.data() == pLastLineBytes &&
        svSourceLine.size() == sourceLines[nLastLine].size())
        return nLastLine;
    const auto it = sourceLineIndex.find(nKey);
    std::uint32_t nIndex = 0;
    if (it != sourceLineIndex.end() && sourceLines[it->second] == svSourceLine) {
        nIndex = it->second;
    } else {
        // A line quoted with other bytes than before is kept as well, so
        // that each diagnostic quotes exactly what it was told.
        nIndex = static_cast<std::uint32_t>(sourceLines.size());
        sourceLines.emplace_back(svSourceLine);
        // The key now leads to the newest bytes. Earlier records keep their own index, so the
        // older line must stay in `sourceLines`.
        sourceLineIndex[nKey] = nIndex;
    }
    nLastLineKey = nKey;
    nLastLine = nIndex;
    pLastLineBytes = svSourceLine.data();
    return nIndex;
}

void DiagnosticList::Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) {
    // One counter for each value up to `DIAGNOSTIC_KIND_TEMPO`; the kind indexes this unchecked,
    // so it must not lie beyond that.
    if (counts.empty()) counts.assign(DIAGNOSTIC_KIND_TEMPO + 1, 0);
    ++counts[static_cast<std::size_t>(diagnostic.kind)];
    if (diagnostic.bError) ++nErrors;
    const std::uint32_t nFile = FileIndex(diagnostic.strFile);
    records.push_back(stRecord{
        diagnostic.nLine, diagnostic.nColumn, diagnostic.nLength, TextIndex(diagnostic.strText),
        SourceLineIndex(nFile, diagnostic.nLine, svSourceLine), static_cast<std::uint16_t>(nFile),
        static_cast<std::uint8_t>(diagnostic.kind), diagnostic.bError});
}

std::string DiagnosticList::Render(std::size_t nFirst, std::size_t nCount) const {
    // The count is cut to what is left after `nFirst`: with 10 records, 8 and 5 give the end 10. A
    // start past the end, such as 12, leaves 0 and an empty loop, and the unsigned subtraction
    // cannot wrap.
    const std::size_t nEnd =
        nFirst + std::min(nCount, records.size() - std::min(nFirst, records.size()));
    std::string strOut;
    for (std::size_t nIndex = nFirst; nIndex < nEnd; ++nIndex) {
        const stDiagnosticView view = ViewAt(nIndex);
        const std::size_t nUsed = strOut.size();
        // Room is made for the largest size the block can have, then the string is cut back to
        // what was written. The pointer is taken after the growth, which may move the bytes.
        strOut.resize(nUsed + DiagnosticSizeBound(view));
        char* const pStart = &strOut[nUsed];
        strOut.resize(nUsed + static_cast<std::size_t>(WriteDiagnostic(pStart, view) - pStart));
    }
    return strOut;
}

std::string DiagnosticList::Summary() const {
    return FormatSummaryOfCounts(Counts(), nErrors);
}

std::vector<long> DiagnosticList::Counts() const {
    // Before the first report the caller still gets a zero for each kind, so the result has the
    // same length either way.
    return counts.empty() ? std::vector<long>(DIAGNOSTIC_KIND_TEMPO + 1, 0) : counts;
}

// `nIndex` must be below `Size()`; it is not checked.
stDiagnosticView DiagnosticList::ViewAt(std::size_t nIndex) const {
    const stRecord& record = records[nIndex];
    stDiagnostic diagnostic;
    // `ShownPart` takes a whole diagnostic, but only the column is filled in here; the other
    // fields keep their defaults.
    diagnostic.nColumn = record.nColumn;
    const std::string_view svSourceLine =
        record.nSourceLine == kNoSourceLine ? std::string_view() : sourceLines[record.nSourceLine];
    return stDiagnosticView{files[record.nFile],
                            record.nLine,
                            record.nColumn,
                            static_cast<DiagnosticKind>(record.kind),
                            record.bError,
                            texts[record.nText],
                            ShownPart(diagnostic, svSourceLine)};
}

DiagnosticList::stPlace DiagnosticList::PlaceOf(std::size_t nIndex, std::string_view svFile) const {
    const stRecord& record = records[nIndex];
    // An empty `svFile` matches no diagnostic, even one whose own file name is empty.
    const bool bInFile =
        !svFile.empty() && record.kind == DIAGNOSTIC_KIND_CUSTOM && files[record.nFile] == svFile;
    return stPlace{record.nLine, record.nColumn, record.nLength, record.bError, bInFile};
}

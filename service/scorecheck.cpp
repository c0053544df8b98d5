// Checking a score in memory as the program's own run checks it, and placing each
// diagnostic at a byte offset of its text.
#include "service/scorecheck.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "conversion/memorystore.h"
#include "conversion/programrun.h"
#include "converter/records/diagnosticsink.h"

LineTable::LineTable(std::string_view svLines)
    : svText(svLines), nEnd(std::min(svLines.find('\x1a'), svLines.size())) {
    starts.push_back(0);
    for (std::size_t nPos = svLines.find('\n'); nPos < nEnd; nPos = svLines.find('\n', nPos + 1)) {
        starts.push_back(nPos + 1);
    }
}

std::size_t LineTable::Start(long nLine) const {
    if (nLine < 1) return 0;
    if (static_cast<std::size_t>(nLine) > starts.size()) return nEnd;
    return starts[static_cast<std::size_t>(nLine) - 1];
}

std::string_view LineTable::Line(long nLine) const {
    if (nLine < 1 || static_cast<std::size_t>(nLine) > starts.size()) return {};
    const std::size_t nStart = starts[static_cast<std::size_t>(nLine) - 1];
    std::size_t nLineEnd = static_cast<std::size_t>(nLine) < starts.size()
                               ? starts[static_cast<std::size_t>(nLine)] - 1
                               : nEnd;
    // The line feed's CR is no part of the line.
    if (nLineEnd > nStart && nLineEnd < svText.size() && svText[nLineEnd] == '\n' &&
        svText[nLineEnd - 1] == '\r')
        --nLineEnd;
    return svText.substr(nStart, nLineEnd - nStart);
}

long LineTable::LineOf(std::size_t nOffset) const {
    return static_cast<long>(std::upper_bound(starts.begin(), starts.end(), nOffset) -
                             starts.begin());
}

const std::string& stPlacedRecord::Text() const {
    static const std::string strNone;
    return pText ? *pText : strNone;
}

namespace {

// Keeps what a check needs of each diagnostic, in the order they are told;
// a part forked for another thread keeps its own until it is joined.
class PlacedRecords : public DiagnosticSink {
  public:
    explicit PlacedRecords(const std::string& strCustomFileName)
        : strCustomName(strCustomFileName) {}

    void Report(const stDiagnostic& diagnostic, std::string_view /*svSourceLine*/) override {
        stPlacedDiagnostic placed;
        placed.bInCustomFile = !strCustomName.empty() &&
                               diagnostic.kind == DIAGNOSTIC_KIND_CUSTOM &&
                               diagnostic.strFile == strCustomName;
        stPlacedRecord& record = placed.record;
        record.nLine = diagnostic.nLine;
        record.nColumn = diagnostic.nColumn;
        record.nLength = diagnostic.nLength;
        record.kind = diagnostic.kind;
        record.bError = diagnostic.bError;
        std::shared_ptr<const std::string>& pText = texts[diagnostic.strText];
        if (pText == nullptr) pText = std::make_shared<const std::string>(diagnostic.strText);
        record.pText = pText;
        records.push_back(std::move(placed));
    }
    std::unique_ptr<DiagnosticSink> Fork() override {
        return std::make_unique<PlacedRecords>(strCustomName);
    }
    void Join(DiagnosticSink& part) override {
        auto* const pPart = dynamic_cast<PlacedRecords*>(&part);
        if (pPart == nullptr) return;
        records.insert(records.end(), std::make_move_iterator(pPart->records.begin()),
                       std::make_move_iterator(pPart->records.end()));
        pPart->records.clear();
    }

    std::vector<stPlacedDiagnostic> records;

  private:
    const std::string& strCustomName;
    // Each text once, however many diagnostics say it.
    std::unordered_map<std::string, std::shared_ptr<const std::string>> texts;
};

void Place(stPlacedDiagnostic& placed, std::string_view svText, const LineTable& lines) {
    const stPlacedRecord& record = placed.record;
    if (record.nLine < 1) return;
    const std::string_view svLine = lines.Line(record.nLine);
    const std::size_t nLineStart = static_cast<std::size_t>(svLine.data() - svText.data());
    const std::size_t nColumn =
        std::min(static_cast<std::size_t>(std::max(record.nColumn, 1L)) - 1, svLine.size());
    placed.nOffset = nLineStart + nColumn;
    const std::size_t nRest = svLine.size() - nColumn;
    placed.nLength =
        record.nLength > 0 ? std::min(static_cast<std::size_t>(record.nLength), nRest) : nRest;
}

}  // namespace

stCheck CheckScore(std::string_view svScore, const std::string& strScoreName,
                   const stCheckSettings& settings) {
    stCheck check;
    MemoryStore files(svScore, &check.strMsd);
    if (settings.strCustomMMLText) files.HoldCustomMML(*settings.strCustomMMLText);
    // The records keep no line, no file name and each text once, and the -w
    // text, which quotes each diagnostic's line, is not made: a long line
    // with many diagnostics is never held once for each.
    PlacedRecords records(settings.options.strCustomMMLFileName);
    ConversionRequest request;
    request.options = settings.options;
    request.strInputFileName = strScoreName;
    request.pFiles = &files;
    request.pDiagnostics = &records;
    std::ostringstream console;
    check.nStatus = RunConversion(request, console);
    check.strConsole = console.str();

    const LineTable scoreLines(svScore);
    const std::string_view svCustom = settings.strCustomMMLText
                                          ? std::string_view(*settings.strCustomMMLText)
                                          : std::string_view();
    const LineTable customLines(svCustom);
    check.diagnostics = std::move(records.records);
    for (stPlacedDiagnostic& placed : check.diagnostics) {
        if (placed.bInCustomFile) {
            Place(placed, svCustom, customLines);
        } else {
            Place(placed, svScore, scoreLines);
        }
    }
    return check;
}

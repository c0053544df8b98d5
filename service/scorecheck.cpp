// Checking a score in memory through the program's own run, and placing each
// diagnostic at a byte offset of its text.
#include "service/scorecheck.h"

#include <algorithm>
#include <sstream>

#include "frontend/driver.h"

ArgV ArgumentsOf(const stCheckSettings& settings) {
    ArgV args;
    if (settings.bFindTempo) args.push_back("-ft");
    if (settings.bRemoveInstruments) args.push_back("-ri");
    if (settings.bRemoveComments) args.push_back("-rc");
    if (!settings.strCustomMML.empty()) {
        args.push_back("-ac");
        args.push_back(settings.strCustomMML);
    }
    if (!settings.strCustomMMLFileName.empty()) {
        args.push_back("-acf");
        args.push_back(settings.strCustomMMLFileName);
    }
    return args;
}

LineTable::LineTable(std::string_view svText)
    : svText(svText), nEnd(std::min(svText.find('\x1a'), svText.size())) {
    starts.push_back(0);
    for (std::size_t nPos = svText.find('\n'); nPos < nEnd; nPos = svText.find('\n', nPos + 1)) {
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

namespace {

void Place(stPlacedDiagnostic& placed, std::string_view svText, const LineTable& lines) {
    const stDiagnostic& record = placed.record;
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
    ArgV args = ArgumentsOf(settings);
    args.insert(args.begin(), "-w");
    args.push_back(strScoreName);
    MemoryFiles files;
    files.svScore = svScore;
    files.pMsd = &check.strMsd;
    if (settings.strCustomMMLText) files.svCustomMML = *settings.strCustomMMLText;
    std::vector<stDiagnostic> records;
    files.pDiagnostics = &records;
    // The records point into the text; none keeps a copy of its line, and
    // the -w text, which quotes each diagnostic's line, is not made: a long
    // line with many diagnostics would be held once for each.
    files.keptDiagnostics.bSourceLines = false;
    std::ostringstream console;
    check.nStatus = RunProgram(args, console, &files, nullptr);
    check.strConsole = console.str();

    const LineTable scoreLines(svScore);
    const std::string_view svCustom = settings.strCustomMMLText
                                          ? std::string_view(*settings.strCustomMMLText)
                                          : std::string_view();
    const LineTable customLines(svCustom);
    check.diagnostics.reserve(records.size());
    for (stDiagnostic& record : records) {
        stPlacedDiagnostic placed;
        placed.bInCustomFile = !settings.strCustomMMLFileName.empty() &&
                               record.strFile == settings.strCustomMMLFileName &&
                               record.kind == DIAGNOSTIC_KIND_CUSTOM;
        placed.record = std::move(record);
        if (placed.bInCustomFile) {
            Place(placed, svCustom, customLines);
        } else {
            Place(placed, svScore, scoreLines);
        }
        check.diagnostics.push_back(std::move(placed));
    }
    return check;
}

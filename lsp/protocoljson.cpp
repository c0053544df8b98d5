// The protocol's JSON that the server writes itself.
#include "lsp/protocoljson.h"

#include <algorithm>

using nlohmann::json;

namespace {

// Writes the server's notifications and the lists of diagnostics inside them. Long lists are put
// together as text: DiagnosticsText opens the array, adds entries through AppendDiagnostic and
// closes it, AddDriftNotes may reopen that array for more, and PublishDiagnosticsText sets the
// finished array into its notification. RangeJson, DiagnosticJson and the short notifications
// build JSON objects instead. The hand-written keys stand in alphabetical order, as nlohmann::json
// writes them. Byte offsets become lines and characters through a TextPositions, which must be
// made from the text the offsets count in.
void AppendPosition(std::string& strText, const stPosition& position) {
    strText += R"({"character":)";
    strText += std::to_string(position.nCharacter);
    strText += R"(,"line":)";
    strText += std::to_string(position.nLine);
    strText += '}';
}

// `szCode` goes in unescaped, so it has to be plain text without quotes or backslashes, while the
// message is escaped by the library. `chSeverity` is the protocol's number as a digit: '1' error,
// '2' warning, '3' information.
void AppendDiagnostic(std::string& strText, const TextPositions& positions, std::size_t nOffset,
                      std::size_t nLength, const char* szCode, const std::string& strMessage,
                      char chSeverity) {
    // A list that holds just its "[" has size 1 and takes no comma; a longer one already has an
    // entry.
    if (strText.size() > 1) strText += ',';
    if (szCode != nullptr) {
        strText += R"({"code":")";
        strText += szCode;
        strText += R"(","message":)";
    } else {
        strText += R"({"message":)";
    }
    // Bytes that are not valid UTF-8 become replacement characters; the library's default handler
    // would throw and lose the whole list.
    strText += json(strMessage).dump(-1, ' ', false, json::error_handler_t::replace);
    // The start first: positions are counted on along a line.
    const stPosition start = positions.ToPosition(nOffset);
    strText += R"(,"range":{"end":)";
    AppendPosition(strText, positions.ToPosition(nOffset + nLength));
    strText += R"(,"start":)";
    AppendPosition(strText, start);
    strText += R"(},"severity":)";
    strText += chSeverity;
    strText += R"(,"source":"quillbeat"})";
}

}  // namespace

std::string PublishDiagnosticsText(const std::string& strUri, const std::string& strDiagnostics,
                                   const long* pVersion) {
    std::string strText = R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics",)";
    strText += R"("params":{"diagnostics":)";
    strText += strDiagnostics;
    strText += R"(,"uri":)";
    strText += json(strUri).dump(-1, ' ', false, json::error_handler_t::replace);
    if (pVersion != nullptr) strText += R"(,"version":)" + std::to_string(*pVersion);
    strText += "}}";
    return strText;
}

std::string NoDiagnosticsText(const std::string& strUri) {
    return json{{"jsonrpc", "2.0"},
                {"method", "textDocument/publishDiagnostics"},
                {"params", {{"uri", strUri}, {"diagnostics", json::array()}}}}
        .dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ShowErrorText(const std::string& strMessage) {
    return json{{"jsonrpc", "2.0"},
                {"method", "window/showMessage"},
                {"params", {{"type", 1}, {"message", strMessage}}}}
        .dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string NotShownText(std::size_t nLeftOut) {
    return std::to_string(nLeftOut) + " more changes are not shown; quillbeat -w lists them all";
}

std::string DiagnosticsText(const stCheck& check, bool bCustomFile, std::string_view svText,
                            PositionEncoding encoding, std::size_t nMost,
                            const std::string& strNote) {
    // The lines are counted only up to the last place published: the first
    // nMost and the one after them (to the end of its line, so that every
    // line up to there ends as in the whole text).
    std::size_t nLast = 0;
    std::size_t nTaken = 0;
    for (const stPlacedDiagnostic& placed : check.diagnostics) {
        if (placed.bInCustomFile != bCustomFile) continue;
        // An earlier entry may reach further than a later one, hence the largest end.
        nLast = std::max(nLast, placed.nOffset + placed.nLength);
        // With nMost 2 and entries ending at bytes 15, 43 and 92, the third sets nLast to 92
        // before the loop stops, since the note about those left out is placed there.
        if (nMost != 0 && ++nTaken > nMost) break;
    }
    const std::size_t nLineEnd = svText.find('\n', nLast);
    const TextPositions positions(
        svText.substr(0, nLineEnd == std::string_view::npos ? svText.size() : nLineEnd + 1),
        encoding);
    std::string strText = "[";
    // The note sits at the start of the text with no length and does not count towards nMost.
    if (!strNote.empty()) AppendDiagnostic(strText, positions, 0, 0, "custom", strNote, '2');
    std::size_t nShown = 0;
    std::size_t nLeftOut = 0;
    const stPlacedDiagnostic* pFirstLeftOut = nullptr;
    for (const stPlacedDiagnostic& placed : check.diagnostics) {
        if (placed.bInCustomFile != bCustomFile) continue;
        // Past the limit the loop goes on to count: of 5 entries with nMost 2, two are written,
        // nLeftOut ends at 3 and the third entry gives the place for the closing note.
        if (nMost != 0 && nShown == nMost) {
            if (pFirstLeftOut == nullptr) pFirstLeftOut = &placed;
            ++nLeftOut;
            continue;
        }
        ++nShown;
        AppendDiagnostic(strText, positions, placed.nOffset, placed.nLength,
                         DiagnosticKindName(placed.record.kind), placed.record.Text(),
                         placed.record.bError ? '1' : '2');
    }
    if (pFirstLeftOut != nullptr)
        AppendDiagnostic(strText, positions, pFirstLeftOut->nOffset, pFirstLeftOut->nLength,
                         nullptr, NotShownText(nLeftOut), '3');
    strText += ']';
    return strText;
}

void AddDriftNotes(std::string& strDiagnostics, const ScoreTiming& timing, std::string_view svText,
                   PositionEncoding encoding, std::int64_t nBeatsPerBar) {
    const std::vector<stDrift> drifts = timing.Drifts();
    if (drifts.empty()) return;
    // The lines are counted up to the last header noted.
    std::size_t nLast = 0;
    for (const stDrift& drift : drifts)
        nLast = std::max(nLast, timing.HeaderOffset(timing.Sections()[drift.nTiming].nSection));
    const std::size_t nLineEnd = svText.find('\n', nLast);
    const TextPositions positions(
        svText.substr(0, nLineEnd == std::string_view::npos ? svText.size() : nLineEnd + 1),
        encoding);
    // The list must end in its bracket. "[]" is cut to "[", so the first note gets no comma; a
    // list with entries gets one.
    strDiagnostics.pop_back();  // the closing bracket
    for (const stDrift& drift : drifts) {
        // A drift points into Sections(), and the nSection found there is the index for
        // HeaderOffset and Outline().
        const std::size_t nSection = timing.Sections()[drift.nTiming].nSection;
        const std::size_t nHeader = timing.HeaderOffset(nSection);
        AppendDiagnostic(strDiagnostics, positions, nHeader,
                         static_cast<std::size_t>(timing.Outline()[nSection].nHeaderLength),
                         "drift", timing.DriftText(drift, nBeatsPerBar), '3');
    }
    strDiagnostics += ']';
}

json RangeJson(const TextPositions& positions, std::size_t nOffset, std::size_t nLength) {
    const stPosition start = positions.ToPosition(nOffset);
    const stPosition end = positions.ToPosition(nOffset + nLength);
    return json{{"start", {{"line", start.nLine}, {"character", start.nCharacter}}},
                {"end", {{"line", end.nLine}, {"character", end.nCharacter}}}};
}

// The same fields as AppendDiagnostic writes when it has a code; a change to one belongs in the
// other as well.
json DiagnosticJson(const stPlacedDiagnostic& placed, const TextPositions& positions) {
    return json{{"range", RangeJson(positions, placed.nOffset, placed.nLength)},
                {"severity", placed.record.bError ? 1 : 2},
                {"code", DiagnosticKindName(placed.record.kind)},
                {"source", "quillbeat"},
                {"message", placed.record.Text()}};
}

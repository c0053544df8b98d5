// textDocument/documentSymbol: the score's sections, each channel section
// with its content key and the output channels that play it.
#include "lsp/handlers.h"
#include "lsp/protocoljson.h"

using nlohmann::json;

namespace {

// Answers an outline request with a flat array of symbols, one per section in the outline's order.
// The outline gives line numbers, so each section is turned into byte offsets of the text, and
// TextPositions turns those into positions in the session's encoding. The answer is an empty array
// when the session has no outline or no document for the URI.
constexpr int kSymbolModule = 2;
// Both numbers are SymbolKind values fixed by the protocol.
constexpr int kSymbolNamespace = 3;

}  // namespace

/// "CH3 · FM3", or that no output channel plays the section; "reserved".
std::string SectionDetail(const ThreeML::stSectionOutline& section) {
    if (section.bReserved) return "reserved section";
    // Content key "CH3" with players "FM3" and "FM4" gives "CH3 · FM3, FM4".
    std::string strDetail = section.strContentKey + " \xC2\xB7 ";
    if (section.playedBy.empty()) return strDetail + "played on no channel";
    for (std::size_t n = 0; n < section.playedBy.size(); ++n) {
        if (n > 0) strDetail += ", ";
        strDetail += section.playedBy[n];
    }
    return strDetail;
}

void RegisterDocumentSymbol(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnRequest("textDocument/documentSymbol", [&session](const json& params) {
        const std::string strUri = DocumentUri(params);
        json symbols = json::array();
        const auto pOutline = session.Outline(strUri);
        const std::optional<stDocument> document = session.Document(strUri);
        if (pOutline == nullptr || !document) return symbols;
        const std::string& strText = *document->pText;
        const LineTable lines(strText);
        const TextPositions positions(strText, session.Encoding());
        for (const ThreeML::stSectionOutline& section : *pOutline) {
            const std::size_t nHeader = lines.Start(section.nHeaderLine);
            const std::string_view svLast = lines.Line(section.nLastLine);
            // The pointer difference gives a byte offset only because the line is a view into
            // strText itself, which the local document keeps alive.
            const std::size_t nEnd =
                static_cast<std::size_t>(svLast.data() - strText.data()) + svLast.size();
            // The header column counts from 1, so column 1 is the line's first byte.
            const std::size_t nName = nHeader + static_cast<std::size_t>(section.nHeaderColumn) - 1;
            symbols.push_back(json{
                {"name", section.strName.empty() ? std::string("[]") : section.strName},
                {"detail", SectionDetail(section)},
                {"kind", section.bReserved ? kSymbolNamespace : kSymbolModule},
                {"range", RangeJson(positions, nHeader, nEnd - nHeader)},
                {"selectionRange",
                 RangeJson(positions, nName, static_cast<std::size_t>(section.nHeaderLength))}});
        }
        return symbols;
    });
}

// textDocument/codeLens: above every section header, who plays it ("FM1",
// "FM3 · FM4", "not played"). The lenses run no command.
#include "lsp/handlers.h"

using nlohmann::json;

std::string PlayedByTitle(const ThreeML::stSectionOutline& section) {
    if (section.playedBy.empty()) return "not played";
    std::string strTitle;
    for (const std::string& strChannel : section.playedBy) {
        if (!strTitle.empty()) strTitle += " \xC2\xB7 ";
        strTitle += strChannel;
    }
    return strTitle;
}

void RegisterCodeLens(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnRequest("textDocument/codeLens", [&session](const json& params) {
        const std::string strUri = DocumentUri(params);
        json lenses = json::array();
        const std::optional<stDocument> document = session.Document(strUri);
        const auto pOutline = session.Outline(strUri);
        if (pOutline == nullptr || !document) return lenses;
        const std::string& strText = *document->pText;
        const LineTable lines(strText);
        const TextPositions positions(strText, session.Encoding());
        for (const ThreeML::stSectionOutline& section : *pOutline) {
            const std::size_t nName = lines.Start(section.nHeaderLine) +
                                      static_cast<std::size_t>(section.nHeaderColumn) - 1;
            lenses.push_back(
                json{{"range",
                      RangeJson(positions, nName, static_cast<std::size_t>(section.nHeaderLength))},
                     {"command", {{"title", PlayedByTitle(section)}, {"command", ""}}}});
        }
        return lenses;
    });
}

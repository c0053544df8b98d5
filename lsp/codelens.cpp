// textDocument/codeLens: above every section header, who plays it ("FM1",
// "FM3 · FM4", "not played"), or what a reserved section is ("settings, not
// a channel"). The lenses run no command.
#include <algorithm>
#include <cctype>

#include "lsp/handlers.h"

using nlohmann::json;

std::string PlayedByTitle(const ThreeML::stSectionOutline& section) {
    if (section.bReserved) {
        // The name as written: "[ settings ]" is SETTINGS too.
        std::string strName = section.strName;
        std::transform(strName.begin(), strName.end(), strName.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        return strName.find("SETTINGS") != std::string::npos ? "settings, not a channel"
                                                             : "3MLE extension, not a channel";
    }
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

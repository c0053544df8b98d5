// textDocument/completion: in a custom MML file, the channel keys it takes,
// at the start of a line before its "=".
#include "custommml/custommmlfile.h"
#include "lsp/handlers.h"

using nlohmann::json;

void RegisterCompletion(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnRequest("textDocument/completion", [&session](const json& params) {
        const std::string strUri = DocumentUri(params);
        const stPosition position = PositionOf(params.at("position"));
        json items = json::array();
        const std::optional<stDocument> document = session.Document(strUri);
        if (!document || document->bScore) return items;
        const std::string& strText = *document->pText;
        const TextPositions positions(strText, session.Encoding());
        const std::size_t nOffset = positions.ToOffset(position);
        const std::size_t nLineStart = positions.ToOffset(stPosition{position.nLine, 0});
        // After the "=" the line is MML, not a key.
        if (strText.substr(nLineStart, nOffset - nLineStart).find('=') != std::string::npos)
            return items;
        constexpr int kItemKeyword = 14;
        for (const std::string& strKey : CustomMMLFile::ChannelKeys()) {
            items.push_back(json{{"label", strKey},
                                 {"kind", kItemKeyword},
                                 {"detail", "custom MML played at the start of " + strKey},
                                 {"insertText", strKey + "="}});
        }
        return items;
    });
}

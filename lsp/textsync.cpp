// Opening, changing and closing documents: full and incremental changes.
#include "lsp/handlers.h"

using nlohmann::json;

void RegisterTextSync(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnNotification("textDocument/didOpen", [&session](const json& params) {
        std::string strPath;
        const std::string strUri = DocumentUri(params, &strPath);
        const json& item = params.at("textDocument");
        const std::string strLanguage = item.value("languageId", std::string());
        session.Open(strUri, strPath, IsScore(strPath, strLanguage), item.value("version", 0L),
                     item.at("text").get<std::string>());
    });
    server.dispatcher.OnNotification("textDocument/didChange", [&session](const json& params) {
        const std::string strUri = DocumentUri(params);
        const std::optional<stDocument> document = session.Document(strUri);
        if (!document) throw RpcError(RPC_INVALID_PARAMS, "not open: " + strUri);
        const json& changes = params.at("contentChanges");
        if (!changes.is_array()) throw RpcError(RPC_INVALID_PARAMS, "contentChanges is no array");
        // Everything read before the text is touched.
        struct stChange {
            bool bWhole = true;
            stPosition start;
            stPosition end;
            std::string strText;
        };
        std::vector<stChange> edits;
        for (const json& change : changes) {
            stChange edit;
            edit.strText = change.at("text").get<std::string>();
            if (change.contains("range")) {
                const json& range = change.at("range");
                edit.bWhole = false;
                edit.start = PositionOf(range.at("start"));
                edit.end = PositionOf(range.at("end"));
            }
            edits.push_back(std::move(edit));
        }
        const long nVersion = params.at("textDocument").value("version", document->nVersion);
        const PositionEncoding encoding = session.Encoding();
        session.Change(strUri, nVersion, [&edits, encoding](std::string& strText) {
            for (stChange& edit : edits) {
                if (edit.bWhole) {
                    strText = std::move(edit.strText);
                    continue;
                }
                // Only the lines up to the change are gone over, and the text
                // is changed in place: a change of a huge score costs little.
                const std::size_t nStart = TextPositions::OffsetIn(strText, encoding, edit.start);
                const std::size_t nEnd = TextPositions::OffsetIn(strText, encoding, edit.end);
                if (nEnd < nStart)
                    throw RpcError(RPC_INVALID_PARAMS, "a range that ends before it starts");
                strText.replace(nStart, nEnd - nStart, edit.strText);
            }
        });
    });
    server.dispatcher.OnNotification("textDocument/didClose", [&session](const json& params) {
        session.Close(DocumentUri(params));
    });
    server.dispatcher.OnNotification("textDocument/didSave", [](const json&) {});
}

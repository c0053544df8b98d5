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
        std::string strText = *document->pText;
        for (const json& change : changes) {
            const std::string strNew = change.at("text").get<std::string>();
            if (!change.contains("range")) {
                strText = strNew;
                continue;
            }
            // Only the lines up to the change are gone over: a change near the
            // start of a huge score costs little.
            const json& range = change.at("range");
            const std::size_t nStart =
                TextPositions::OffsetIn(strText, session.Encoding(), PositionOf(range.at("start")));
            const std::size_t nEnd =
                TextPositions::OffsetIn(strText, session.Encoding(), PositionOf(range.at("end")));
            if (nEnd < nStart)
                throw RpcError(RPC_INVALID_PARAMS, "a range that ends before it starts");
            strText.replace(nStart, nEnd - nStart, strNew);
        }
        const long nVersion = params.at("textDocument").value("version", document->nVersion);
        session.Change(strUri, nVersion, std::move(strText));
    });
    server.dispatcher.OnNotification("textDocument/didClose", [&session](const json& params) {
        session.Close(DocumentUri(params));
    });
    server.dispatcher.OnNotification("textDocument/didSave", [](const json&) {});
}

// Opening, changing and closing documents: full and incremental changes,
// applied all or not at all; files changed on the disk.
#include "lsp/handlers.h"

using nlohmann::json;

namespace {

struct stChange {
    bool bWhole = true;
    stPosition start;
    stPosition end;
    std::string strText;
};

// Applies `edits` one after the other, each range taken in the text as the
// edits before it left it; the text is changed in place, and only the lines
// up to each change are gone over, so a change of a huge score costs little.
// A range that ends before it starts undoes the edits before it and is
// thrown: the text is changed by all of them or by none.
void ApplyAllOrNone(std::string& strText, std::vector<stChange>& edits, PositionEncoding encoding) {
    struct stUndo {
        bool bWhole = false;
        std::size_t nOffset = 0;
        std::size_t nInserted = 0;
        std::string strRemoved;
    };
    std::vector<stUndo> undo;
    undo.reserve(edits.size());
    try {
        for (std::size_t n = 0; n < edits.size(); ++n) {
            stChange& edit = edits[n];
            stUndo step;
            if (edit.bWhole) {
                step.bWhole = true;
                step.strRemoved.swap(strText);
                undo.push_back(std::move(step));
                strText = std::move(edit.strText);
                continue;
            }
            const std::size_t nStart = TextPositions::OffsetIn(strText, encoding, edit.start);
            const std::size_t nEnd = TextPositions::OffsetIn(strText, encoding, edit.end);
            if (nEnd < nStart)
                throw RpcError(RPC_INVALID_PARAMS, "the range of change " + std::to_string(n + 1) +
                                                       " of " + std::to_string(edits.size()) +
                                                       " ends before it starts");
            step.nOffset = nStart;
            step.nInserted = edit.strText.size();
            step.strRemoved = strText.substr(nStart, nEnd - nStart);
            undo.push_back(std::move(step));
            strText.replace(nStart, nEnd - nStart, edit.strText);
        }
    } catch (...) {
        for (auto itStep = undo.rbegin(); itStep != undo.rend(); ++itStep) {
            if (itStep->bWhole) {
                strText.swap(itStep->strRemoved);
            } else {
                strText.replace(itStep->nOffset, itStep->nInserted, itStep->strRemoved);
            }
        }
        throw;
    }
}

}  // namespace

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
        try {
            session.Change(strUri, nVersion, [&edits, encoding](std::string& strText) {
                ApplyAllOrNone(strText, edits, encoding);
            });
        } catch (const RpcError& error) {
            // The client's text and the server's now differ: the user is told.
            session.ShowError("the change of " + strUri + " to version " +
                              std::to_string(nVersion) + " is not applied (" + error.what() +
                              "); the document is kept at version " +
                              std::to_string(document->nVersion));
        }
    });
    server.dispatcher.OnNotification("textDocument/didClose", [&session](const json& params) {
        session.Close(DocumentUri(params));
    });
    server.dispatcher.OnNotification("textDocument/didSave", [](const json&) {});
    // Files changed on the disk: the scores that read one as their custom
    // MML file are checked again, and only they.
    server.dispatcher.OnNotification(
        "workspace/didChangeWatchedFiles", [&session](const json& params) {
            for (const json& change : params.at("changes"))
                session.FileChanged(PathOfUri(change.at("uri").get<std::string>()));
        });
}

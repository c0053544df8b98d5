// textDocument/codeAction: the proven quick fixes of the diagnostics in the
// range asked about, and one action that makes every proven fix at once.
#include "lsp/handlers.h"
#include "lsp/protocoljson.h"

using nlohmann::json;

namespace {

constexpr const char* kFixAllKind = "source.fixAll.quillbeat";

// Whether the client's "only" list lets actions of `strKind` through: a
// listed kind lets through itself and the kinds under it.
bool Wanted(const json& only, const std::string& strKind) {
    if (!only.is_array()) return true;
    for (const json& kind : only) {
        const std::string strOnly = kind.get<std::string>();
        if (strKind == strOnly || strKind.compare(0, strOnly.size() + 1, strOnly + ".") == 0)
            return true;
    }
    return false;
}

json EditJson(const TextPositions& positions, const stEdit& edit) {
    return json{{"range", RangeJson(positions, edit.nOffset, edit.nLength)},
                {"newText", edit.strText}};
}

}  // namespace

void RegisterCodeAction(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnDeferredRequest(
        "textDocument/codeAction",
        [&session](const json& params) -> std::variant<json, Dispatcher::Job> {
            const std::string strUri = DocumentUri(params);
            const std::shared_ptr<const stScoreCheck> pCheck = session.CurrentCheck(strUri);
            // While the text is checked there is nothing proven to offer yet: the
            // client asks again when the diagnostics come.
            if (pCheck == nullptr) return json::array();
            const json only =
                params.contains("context") ? params.at("context").value("only", json()) : json();
            std::optional<stPosition> from;
            std::optional<stPosition> to;
            if (Wanted(only, "quickfix")) {
                const json& range = params.at("range");
                from = PositionOf(range.at("start"));
                to = PositionOf(range.at("end"));
            }
            // The proofs convert the score: away from the reading thread.
            return Dispatcher::Job([&session, strUri, pCheck, only, from, to]() {
                // Edits of a text that changed meanwhile would land in the wrong place.
                const std::optional<stDocument> document = session.Document(strUri);
                if (!document || document->nGeneration != pCheck->nGeneration) return json::array();
                json actions = json::array();
                const std::string& strText = *pCheck->pText;
                const TextPositions positions(strText, session.Encoding());
                // Only the diagnostics an action names are made: a score may have
                // millions.
                auto diagnosticJson = [&](std::size_t nDiagnostic) {
                    return DiagnosticJson(pCheck->check.diagnostics.at(nDiagnostic), positions);
                };
                if (from && to) {
                    const std::size_t nFrom = positions.ToOffset(*from);
                    const std::size_t nTo = positions.ToOffset(*to);
                    for (const stFix& fix :
                         ProvenFixesIn(pCheck->input, pCheck->check, std::min(nFrom, nTo),
                                       std::max(nFrom, nTo))) {
                        actions.push_back(
                            json{{"title", fix.strTitle},
                                 {"kind", "quickfix"},
                                 {"diagnostics", json::array({diagnosticJson(fix.nDiagnostic)})},
                                 {"isPreferred", fix.bKeepsMsd},
                                 {"edit",
                                  {{"changes",
                                    {{strUri, json::array({EditJson(positions, fix.edit)})}}}}}});
                    }
                }
                if (Wanted(only, kFixAllKind)) {
                    const std::vector<stFix> fixes = FixAll(pCheck->input, pCheck->check);
                    if (!fixes.empty()) {
                        json edits = json::array();
                        json fixed = json::array();
                        for (const stFix& fix : fixes) {
                            edits.push_back(EditJson(positions, fix.edit));
                            fixed.push_back(diagnosticJson(fix.nDiagnostic));
                        }
                        actions.push_back(
                            json{{"title", "Fix all " + std::to_string(fixes.size()) +
                                               " proven quillbeat warnings"},
                                 {"kind", kFixAllKind},
                                 {"diagnostics", std::move(fixed)},
                                 {"edit", {{"changes", {{strUri, std::move(edits)}}}}}});
                    }
                }
                return actions;
            });
        });
}

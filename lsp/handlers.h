// The handlers of the protocol's methods, one file per kind of request, and
// what they share: reading a document's URI and position from the parameters.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/dispatcher.h"
#include "lsp/position.h"
#include "lsp/session.h"

/// What the handlers work on.
struct stServer {
    Dispatcher& dispatcher;
    Session& session;
};

void RegisterLifecycle(stServer& server);
void RegisterTextSync(stServer& server);
void RegisterCodeAction(stServer& server);
void RegisterDocumentSymbol(stServer& server);
void RegisterHover(stServer& server);
void RegisterCodeLens(stServer& server);
/// A code lens's words for who plays a section: "FM1", "FM3 · FM4", "not played";
/// for a reserved section what it is: "settings, not a channel".
std::string PlayedByTitle(const ThreeML::stSectionOutline& section);
void RegisterFoldingRange(stServer& server);
void RegisterCompletion(stServer& server);
void RegisterExecuteCommand(stServer& server);
void RegisterChannelMap(stServer& server);
void RegisterTiming(stServer& server);
/// "bar 12, beat 3": the time as written at byte `nOffset` of the score, in
/// line `nLine`, in `section`, which holds it; none in a reserved section and
/// where the time is not known.
std::optional<std::string> TimeAtWords(std::string_view svScore,
                                       const ThreeML::stSectionOutline& section,
                                       std::size_t nOffset, long nLine, std::int64_t nBeatsPerBar);

/// `params.textDocument.uri`; throws RpcError (invalid params) when it is
/// missing or not a file URI. The file's path goes to `pPath`.
std::string DocumentUri(const nlohmann::json& params, std::string* pPath = nullptr);
/// The path of a file URI; throws RpcError (invalid params) for another.
std::string PathOfUri(const std::string& strUri);
/// A protocol position object.
stPosition PositionOf(const nlohmann::json& position);
/// Whether a document is a score: a ".3mle" file or language id "3mle".
bool IsScore(const std::string& strPath, const std::string& strLanguageId);

// What the handlers share.
#include "lsp/handlers.h"

#include "lsp/uri.h"

using nlohmann::json;

std::string PathOfUri(const std::string& strUri) {
    const std::optional<std::string> path = PathOfFileUri(strUri);
    if (!path) throw RpcError(RPC_INVALID_PARAMS, "not a file URI: " + strUri);
    return *path;
}

std::string DocumentUri(const json& params, std::string* pPath) {
    const std::string strUri = params.at("textDocument").at("uri").get<std::string>();
    const std::string strPath = PathOfUri(strUri);
    if (pPath != nullptr) *pPath = strPath;
    return strUri;
}

stPosition PositionOf(const json& position) {
    stPosition result;
    const long long nLine = position.at("line").get<long long>();
    const long long nCharacter = position.at("character").get<long long>();
    if (nLine < 0 || nCharacter < 0) throw RpcError(RPC_INVALID_PARAMS, "a negative position");
    result.nLine = static_cast<std::size_t>(nLine);
    result.nCharacter = static_cast<std::size_t>(nCharacter);
    return result;
}

bool IsScore(const std::string& strPath, const std::string& strLanguageId) {
    constexpr const char* kExtension = ".3mle";
    const bool bExtension =
        strPath.size() >= 5 && strPath.compare(strPath.size() - 5, 5, kExtension) == 0;
    return bExtension || strLanguageId == "3mle";
}

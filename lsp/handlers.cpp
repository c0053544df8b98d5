// What the handlers share.
#include "lsp/handlers.h"

#include <cstdint>

#include "lsp/uri.h"

using nlohmann::json;

namespace {

// Turns the loosely typed parameters of a request into checked values before a handler uses them.
// A URI that names no file, or a position that is not a whole number in range, ends the request
// with an RpcError. Nothing here keeps state.
constexpr std::uint64_t kMostPosition = 0x7fffffff;

}  // namespace

std::string PathOfUri(const std::string& strUri) {
    const std::optional<std::string> path = PathOfFileUri(strUri);
    if (!path) throw RpcError(RPC_INVALID_PARAMS, "not a file URI: " + strUri);
    return *path;
}

std::string DocumentUri(const json& params, std::string* pPath) {
    const std::string strUri = params.at("textDocument").at("uri").get<std::string>();
    const std::string strPath = PathOfUri(strUri);
    // The path is worked out even for callers that don't want it, since that step refuses a URI
    // that is no file's.
    if (pPath != nullptr) *pPath = strPath;
    return strUri;
}

stPosition PositionOf(const json& position) {
    // The protocol's positions are unsigned integers below 2^31; a number of
    // another kind is refused before it is converted.
    auto take = [&position](const char* szKey) {
        const json& value = position.at(szKey);
        // This refuses 2.0 and "3" alike.
        if (!value.is_number_integer())
            throw RpcError(RPC_INVALID_PARAMS,
                           std::string("the position's ") + szKey + " is not an integer");
        // The JSON library stores a parsed non-negative integer as unsigned, so 2147483647 passes
        // here and 2147483648 is refused.
        if (value.is_number_unsigned()) {
            const auto nValue = value.get<std::uint64_t>();
            if (nValue > kMostPosition)
                throw RpcError(RPC_INVALID_PARAMS,
                               std::string("the position's ") + szKey + " is above 2^31 - 1");
            return static_cast<std::size_t>(nValue);
        }
        // Tested before the cast, which would turn -1 into a huge line number.
        if (value.get<std::int64_t>() < 0)
            throw RpcError(RPC_INVALID_PARAMS, "a negative position");
        return static_cast<std::size_t>(value.get<std::int64_t>());
    };
    stPosition result;
    result.nLine = take("line");
    result.nCharacter = take("character");
    return result;
}

bool IsScore(const std::string& strPath, const std::string& strLanguageId) {
    constexpr const char* kExtension = ".3mle";
    // The size test comes first because the subtraction would wrap for a path shorter than five
    // characters. The match is case-sensitive.
    const bool bExtension =
        strPath.size() >= 5 && strPath.compare(strPath.size() - 5, 5, kExtension) == 0;
    return bExtension || strLanguageId == "3mle";
}

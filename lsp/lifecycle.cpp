// initialize, shutdown and the settings: the capabilities the server offers,
// the position encoding agreed on, and the "quillbeat" settings.
#include "lsp/handlers.h"

using nlohmann::json;

namespace {

// Registers the handlers that open, configure and end a session. The initialize request reads what
// the client offers, stores the encoding, hover format and settings in the session, and answers
// with the server's capabilities. Later configuration changes take the same way into the session's
// settings, through QuillbeatSettings.
constexpr const char* kVersion = QUILLBEAT_VERSION;

// Whether a list the client offers (of position encodings, of content
// formats) holds `szValue`; a missing list holds nothing.
bool Offers(const json& capabilities, const json::json_pointer& pointer, const char* szValue) {
    // Checked first because at() throws for a pointer that leads nowhere.
    if (!capabilities.contains(pointer)) return false;
    const json& values = capabilities.at(pointer);
    if (!values.is_array()) return false;
    for (const json& value : values) {
        // An entry that is not a string compares unequal and is passed over.
        if (value == szValue) return true;
    }
    return false;
}

// The "quillbeat" object of a settings value, or null.
json QuillbeatSettings(const json& value) {
    if (value.is_object() && value.contains("quillbeat")) return value.at("quillbeat");
    return nullptr;
}

}  // namespace

void RegisterLifecycle(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnRequest("initialize", [&session](const json& params) {
        if (!params.is_object()) throw RpcError(RPC_INVALID_PARAMS, "initialize needs an object");
        // A missing key counts as an empty object, so the client is taken to offer nothing; an
        // explicit null is refused below.
        const json capabilities = params.value("capabilities", json::object());
        if (!capabilities.is_object())
            throw RpcError(RPC_INVALID_PARAMS, "capabilities must be an object");
        const bool bGeneral =
            Offers(capabilities, "/general/positionEncodings"_json_pointer, "utf-8");
        // Some clients offer encodings under this top-level key, an extension to the protocol,
        // instead of under "general".
        const bool bOffset = Offers(capabilities, "/offsetEncoding"_json_pointer, "utf-8");
        // UTF-16 is the protocol's default, used when neither list holds "utf-8". The session must
        // count in the encoding announced in the reply, or positions after a non-ASCII character
        // would be off.
        session.SetEncoding(bGeneral || bOffset ? PositionEncoding::UTF8 : PositionEncoding::UTF16);
        session.SetMarkdownHover(
            Offers(capabilities, "/textDocument/hover/contentFormat"_json_pointer, "markdown"));
        // Without options, or without a "quillbeat" object in them, the session is handed null.
        session.SetSettings(QuillbeatSettings(params.value("initializationOptions", json())));
        const char* szEncoding = bGeneral || bOffset ? "utf-8" : "utf-16";
        // Change kind 2 asks the client for incremental edits rather than the whole text each
        // time.
        json result = {{"capabilities",
                        {{"positionEncoding", szEncoding},
                         {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
                         {"codeActionProvider",
                          {{"codeActionKinds", {"quickfix", "source.fixAll.quillbeat"}}}},
                         {"documentSymbolProvider", true},
                         {"hoverProvider", true},
                         {"codeLensProvider", {{"resolveProvider", false}}},
                         {"foldingRangeProvider", true},
                         {"completionProvider", {{"triggerCharacters", json::array()}}},
                         {"executeCommandProvider", {{"commands", {"quillbeat.convert"}}}}}},
                       {"serverInfo", {{"name", "quillbeat-lsp"}, {"version", kVersion}}}};
        // The extension's key is answered only to a client that offered UTF-8 through it alone.
        if (bOffset && !bGeneral) result["offsetEncoding"] = "utf-8";
        return result;
    });
    server.dispatcher.OnNotification("initialized", [](const json&) {});
    server.dispatcher.OnRequest("shutdown", [&session](const json&) {
        // What is being checked is published first.
        session.WaitIdle();
        return json(nullptr);
    });
    server.dispatcher.OnNotification(
        "workspace/didChangeConfiguration", [&session](const json& params) {
            // A notification without "settings" throws here, before the session's settings are
            // touched.
            session.SetSettings(QuillbeatSettings(params.at("settings")));
        });
}

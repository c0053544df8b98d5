// A client for the protocol tests: frames messages, runs the server on them
// in memory and splits what it answers back into messages.
#pragma once

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "lsp/server.h"

using nlohmann::json;

inline std::string Frame(const std::string& strBody) {
    return "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}
inline std::string Frame(const json& message) {
    return Frame(message.dump());
}

inline json Request(int nId, const std::string& strMethod, json params = json::object()) {
    return json{{"jsonrpc", "2.0"}, {"id", nId}, {"method", strMethod}, {"params", params}};
}
inline json Notification(const std::string& strMethod, json params = json::object()) {
    return json{{"jsonrpc", "2.0"}, {"method", strMethod}, {"params", params}};
}

struct ServerRun {
    int nStatus = -1;
    std::vector<json> messages;
    std::string strLog;

    /// The answer to request `nId`.
    json Answer(int nId) const {
        for (const json& message : messages) {
            if (message.contains("id") && message["id"] == nId && !message.contains("method"))
                return message;
        }
        return json();
    }
    /// Every diagnostics notification for `strUri`, in order.
    std::vector<json> Published(const std::string& strUri) const {
        std::vector<json> published;
        for (const json& message : messages) {
            if (message.value("method", "") == "textDocument/publishDiagnostics" &&
                message["params"]["uri"] == strUri)
                published.push_back(message["params"]);
        }
        return published;
    }
};

/// Runs the server on `strInput` until it ends.
inline ServerRun RunOn(const std::string& strInput) {
    std::istringstream in(strInput);
    std::ostringstream out;
    std::ostringstream log;
    ServerRun run;
    run.nStatus = RunServer(in, out, log);
    run.strLog = log.str();
    const std::string strOut = out.str();
    std::size_t nAt = 0;
    while (nAt < strOut.size()) {
        const std::size_t nEnd = strOut.find("\r\n\r\n", nAt);
        if (nEnd == std::string::npos) break;
        const std::size_t nLength = std::stoul(strOut.substr(nAt + 16, nEnd - nAt - 16));
        run.messages.push_back(json::parse(strOut.substr(nEnd + 4, nLength)));
        nAt = nEnd + 4 + nLength;
    }
    return run;
}

/// An initialize request with `options` as the "quillbeat" settings.
inline std::string Initialize(json options = json::object(), json capabilities = json::object()) {
    return Frame(Request(1, "initialize",
                         {{"capabilities", capabilities},
                          {"initializationOptions", {{"quillbeat", options}}}})) +
           Frame(Notification("initialized"));
}

inline std::string ShutdownAndExit(int nId = 999) {
    return Frame(Request(nId, "shutdown", nullptr)) + Frame(Notification("exit", nullptr));
}

inline std::string Open(const std::string& strUri, const std::string& strText, int nVersion = 1,
                        const std::string& strLanguage = "3mle") {
    return Frame(Notification("textDocument/didOpen", {{"textDocument",
                                                        {{"uri", strUri},
                                                         {"languageId", strLanguage},
                                                         {"version", nVersion},
                                                         {"text", strText}}}}));
}

/// An incremental change: the range from (`nLine`, `nCharacter`) to
/// (`nEndLine`, `nEndCharacter`) becomes `strText`.
inline std::string Change(const std::string& strUri, int nVersion, int nLine, int nCharacter,
                          int nEndLine, int nEndCharacter, const std::string& strText) {
    json range = {{"start", {{"line", nLine}, {"character", nCharacter}}},
                  {"end", {{"line", nEndLine}, {"character", nEndCharacter}}}};
    json change = {{"range", range}, {"text", strText}};
    json params = {{"textDocument", {{"uri", strUri}, {"version", nVersion}}},
                   {"contentChanges", json::array({change})}};
    return Frame(Notification("textDocument/didChange", params));
}

/// A change of the whole text.
inline std::string FullChange(const std::string& strUri, int nVersion, const std::string& strText) {
    json change = {{"text", strText}};
    json params = {{"textDocument", {{"uri", strUri}, {"version", nVersion}}},
                   {"contentChanges", json::array({change})}};
    return Frame(Notification("textDocument/didChange", params));
}

/// New settings.
inline std::string Configure(const json& options) {
    json params = {{"settings", {{"quillbeat", options}}}};
    return Frame(Notification("workspace/didChangeConfiguration", params));
}

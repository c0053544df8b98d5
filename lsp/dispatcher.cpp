// Routing one JSON-RPC message to its handler, in the protocol's life cycle.
#include "lsp/dispatcher.h"

using nlohmann::json;

void Dispatcher::OnRequest(const std::string& strMethod, Request handler) {
    requests[strMethod] = std::move(handler);
}

void Dispatcher::OnNotification(const std::string& strMethod, Notification handler) {
    notifications[strMethod] = std::move(handler);
}

void Dispatcher::OnDeferredRequest(const std::string& strMethod, DeferredRequest handler) {
    deferred[strMethod] = std::move(handler);
}

void Dispatcher::SetDeferral(Runner newRunner, Sender newSender) {
    runner = std::move(newRunner);
    sender = std::move(newSender);
}

std::string Dispatcher::Serialise(const json& message) {
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Dispatcher::Error(const json& id, int nCode, const std::string& strMessage) {
    log("answering error " + std::to_string(nCode) + ": " + strMessage);
    return Serialise(json{
        {"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", nCode}, {"message", strMessage}}}});
}

namespace {

// Whether arrays and objects in `svBody` nest deeper than `nMost` (strings
// are passed over). The parser and the values it builds go one call deeper
// for each level: a deep enough message would use up the stack.
bool NestsDeeperThan(std::string_view svBody, std::size_t nMost) {
    std::size_t nDepth = 0;
    bool bInString = false;
    for (std::size_t n = 0; n < svBody.size(); ++n) {
        const char ch = svBody[n];
        if (bInString) {
            if (ch == '\\') {
                ++n;
            } else if (ch == '"') {
                bInString = false;
            }
        } else if (ch == '"') {
            bInString = true;
        } else if (ch == '[' || ch == '{') {
            if (++nDepth > nMost) return true;
        } else if ((ch == ']' || ch == '}') && nDepth > 0) {
            --nDepth;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> Dispatcher::Handle(const std::string& strBody) {
    if (NestsDeeperThan(strBody, kMostNesting))
        return Error(nullptr, RPC_INVALID_REQUEST,
                     "the message nests deeper than " + std::to_string(kMostNesting) + " levels");
    json message;
    try {
        message = json::parse(strBody);
    } catch (const json::exception& error) {
        return Error(nullptr, RPC_PARSE_ERROR,
                     std::string("the body is not JSON: ") + error.what());
    }
    if (!message.is_object()) return Error(nullptr, RPC_INVALID_REQUEST, "a message is an object");
    const auto itId = message.find("id");
    const bool bHasId = itId != message.end();
    const bool bGoodId = bHasId && (itId->is_string() || itId->is_number_integer());
    const json id = bGoodId ? *itId : json(nullptr);
    const auto itMethod = message.find("method");
    const auto itVersion = message.find("jsonrpc");
    if (itVersion == message.end() || *itVersion != "2.0")
        return Error(id, RPC_INVALID_REQUEST, "\"jsonrpc\" must be \"2.0\"");
    if (itMethod == message.end()) {
        // A client's answer: the server sends no requests that wait for one.
        if (bHasId && (message.contains("result") || message.contains("error")))
            return std::nullopt;
        return Error(id, RPC_INVALID_REQUEST, "a message without a method");
    }
    if (!itMethod->is_string())
        return Error(id, RPC_INVALID_REQUEST, "\"method\" must be a string");
    if (bHasId && !bGoodId)
        return Error(nullptr, RPC_INVALID_REQUEST, "\"id\" must be an integer or a string");
    const std::string strMethod = itMethod->get<std::string>();
    // Moved out, not copied: a didOpen holds the whole score.
    const auto itParams = message.find("params");
    const json params = itParams != message.end() ? std::move(*itParams) : json(nullptr);
    if (!params.is_null() && !params.is_object() && !params.is_array())
        return Error(id, RPC_INVALID_REQUEST, "\"params\" must be an object or an array");

    if (!bHasId) {
        if (strMethod == "exit") {
            bExited = true;
            return std::nullopt;
        }
        if (!bInitialized) {
            log("dropping " + strMethod + ", sent before initialize");
            return std::nullopt;
        }
        const auto itHandler = notifications.find(strMethod);
        if (itHandler == notifications.end()) {
            if (strMethod.compare(0, 2, "$/") != 0) log("no handler for notification " + strMethod);
            return std::nullopt;
        }
        try {
            itHandler->second(params);
        } catch (const json::exception& error) {
            log(strMethod + ": wrong parameters: " + error.what());
        } catch (const std::exception& error) {
            log(strMethod + ": " + error.what());
        }
        return std::nullopt;
    }

    if (strMethod == "initialize") {
        if (bInitialized) return Error(id, RPC_INVALID_REQUEST, "initialize was already sent");
    } else if (!bInitialized) {
        return Error(id, RPC_SERVER_NOT_INITIALIZED, strMethod + " before initialize");
    } else if (bShutdown) {
        return Error(id, RPC_INVALID_REQUEST, strMethod + " after shutdown");
    }
    const auto itDeferred = deferred.find(strMethod);
    if (itDeferred != deferred.end() && runner) {
        Job job;
        const std::string strNow = Answer(id, strMethod, [&]() {
            std::variant<json, Job> outcome = itDeferred->second(params);
            if (std::holds_alternative<json>(outcome)) return std::get<json>(std::move(outcome));
            job = std::get<Job>(std::move(outcome));
            return json(nullptr);
        });
        if (!job) return strNow;
        runner(
            [this, id, strMethod, job = std::move(job)]() { sender(Answer(id, strMethod, job)); });
        return std::nullopt;
    }
    const auto itHandler = requests.find(strMethod);
    if (itHandler == requests.end())
        return Error(id, RPC_METHOD_NOT_FOUND, "no method " + strMethod);
    bool bResult = false;
    std::string strAnswer = Answer(
        id, strMethod, [&]() { return itHandler->second(params); }, &bResult);
    // Only a request that was answered with a result moves the life cycle on.
    if (bResult) {
        if (strMethod == "initialize") bInitialized = true;
        if (strMethod == "shutdown") bShutdown = true;
    }
    return strAnswer;
}

std::string Dispatcher::Answer(const json& id, const std::string& strMethod,
                               const std::function<json()>& work, bool* pResult) {
    try {
        json result = work();
        if (pResult != nullptr) *pResult = true;
        return Serialise(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    } catch (const RpcError& error) {
        return Error(id, error.Code(), error.what());
    } catch (const json::exception& error) {
        return Error(id, RPC_INVALID_PARAMS, strMethod + ": wrong parameters: " + error.what());
    } catch (const std::exception& error) {
        return Error(id, RPC_INTERNAL_ERROR, strMethod + ": " + error.what());
    }
}

// Routing one JSON-RPC message to its handler, in the protocol's life cycle.
#include "lsp/dispatcher.h"

using nlohmann::json;

// Maps method names to handlers and turns one message body into at most one returned answer.
// Handle reads and checks the body, then sends it down the notification path, which gives no
// answer, or the request path, which checks the life cycle before it looks up a handler. A
// deferred request may return nothing at first: its job goes to the runner and its answer leaves
// through the sender. Registering a name again in the same map replaces the earlier handler.
void Dispatcher::OnRequest(const std::string& strMethod, Request handler) {
    requests[strMethod] = std::move(handler);
}

void Dispatcher::OnNotification(const std::string& strMethod, Notification handler) {
    notifications[strMethod] = std::move(handler);
}

void Dispatcher::OnDeferredRequest(const std::string& strMethod, DeferredRequest handler) {
    deferred[strMethod] = std::move(handler);
}

// Until a runner is set, AnswerRequest passes over the deferred map, so a method registered only
// there is answered as not found.
void Dispatcher::SetDeferral(Runner newRunner, Sender newSender) {
    runner = std::move(newRunner);
    sender = std::move(newSender);
}

// The strict default would throw on a bad byte. Answer's catch branches serialise too, and a throw
// from there would leave Handle.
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
                // Steps over the escaped character, so the quote in \" does not end the string.
                ++n;
            } else if (ch == '"') {
                bInString = false;
            }
        } else if (ch == '"') {
            bInString = true;
        } else if (ch == '[' || ch == '{') {
            // Stops at the first bracket too deep: with a limit of 100, the 101st one open at
            // once.
            if (++nDepth > nMost) return true;
        } else if ((ch == ']' || ch == '}') && nDepth > 0) {
            // A stray closing bracket at depth 0 is passed over, as the unsigned count would wrap.
            // Whether the brackets pair up is left to the parser.
            --nDepth;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> Dispatcher::Parse(const std::string& strBody, json& message) {
    if (NestsDeeperThan(strBody, kMostNesting))
        return Error(nullptr, RPC_INVALID_REQUEST,
                     "the message nests deeper than " + std::to_string(kMostNesting) + " levels");
    try {
        message = json::parse(strBody);
    } catch (const json::exception& error) {
        return Error(nullptr, RPC_PARSE_ERROR,
                     std::string("the body is not JSON: ") + error.what());
    }
    // This turns away a batch too, since that is an array.
    if (!message.is_object()) return Error(nullptr, RPC_INVALID_REQUEST, "a message is an object");
    return std::nullopt;
}

bool Dispatcher::Read(const std::string& strBody, stIncoming& incoming,
                      std::optional<std::string>& refusal) {
    json message;
    refusal = Parse(strBody, message);
    if (refusal) return false;
    const auto itId = message.find("id");
    // Presence and type are kept apart: an id of 1.5 or null still marks a request, so it is
    // refused below and not run as a notification.
    incoming.bHasId = itId != message.end();
    const bool bGoodId = incoming.bHasId && (itId->is_string() || itId->is_number_integer());
    incoming.id = bGoodId ? *itId : json(nullptr);
    const json& id = incoming.id;
    const auto itMethod = message.find("method");
    const auto itVersion = message.find("jsonrpc");
    if (itVersion == message.end() || *itVersion != "2.0") {
        refusal = Error(id, RPC_INVALID_REQUEST, "\"jsonrpc\" must be \"2.0\"");
    } else if (itMethod == message.end()) {
        // A client's answer: the server sends no requests that wait for one.
        if (!incoming.bHasId || (!message.contains("result") && !message.contains("error")))
            refusal = Error(id, RPC_INVALID_REQUEST, "a message without a method");
        // For a client's well-formed answer `refusal` is still empty here, so Handle drops the
        // message without a reply.
        return false;
    } else if (!itMethod->is_string()) {
        refusal = Error(id, RPC_INVALID_REQUEST, "\"method\" must be a string");
    } else if (incoming.bHasId && !bGoodId) {
        refusal = Error(nullptr, RPC_INVALID_REQUEST, "\"id\" must be an integer or a string");
    }
    if (refusal) return false;
    incoming.strMethod = itMethod->get<std::string>();
    // Moved out, not copied: a didOpen holds the whole score.
    const auto itParams = message.find("params");
    // Without "params" the member stays null, which the check below lets through.
    if (itParams != message.end()) incoming.params = std::move(*itParams);
    if (!incoming.params.is_null() && !incoming.params.is_object() && !incoming.params.is_array()) {
        refusal = Error(id, RPC_INVALID_REQUEST, "\"params\" must be an object or an array");
        return false;
    }
    return true;
}

std::optional<std::string> Dispatcher::Handle(const std::string& strBody) {
    stIncoming incoming;
    std::optional<std::string> refusal;
    // A refusal is sent even for a message without an id; its error then carries a null id.
    if (!Read(strBody, incoming, refusal)) return refusal;
    if (!incoming.bHasId) {
        HandleNotification(incoming);
        return std::nullopt;
    }
    return AnswerRequest(incoming);
}

void Dispatcher::HandleNotification(const stIncoming& incoming) {
    const std::string& strMethod = incoming.strMethod;
    // Tested before the life cycle, so "exit" works even when initialize never came.
    if (strMethod == "exit") {
        bExited = true;
        return;
    }
    if (!bInitialized) {
        log("dropping " + strMethod + ", sent before initialize");
        return;
    }
    const auto itHandler = notifications.find(strMethod);
    if (itHandler == notifications.end()) {
        // Names starting with "$/" are optional in the protocol, so an unhandled one is not worth
        // a log line.
        if (strMethod.compare(0, 2, "$/") != 0) log("no handler for notification " + strMethod);
        return;
    }
    // A notification has no answer to carry an error, so a failing handler is logged and the next
    // message can still be handled.
    try {
        itHandler->second(incoming.params);
    } catch (const json::exception& error) {
        log(strMethod + ": wrong parameters: " + error.what());
    } catch (const std::exception& error) {
        log(strMethod + ": " + error.what());
    }
}

std::optional<std::string> Dispatcher::AnswerRequest(const stIncoming& incoming) {
    const json& id = incoming.id;
    const std::string& strMethod = incoming.strMethod;
    // Three gates: initialize passes only while not yet initialized, other requests only after it,
    // and none of those once shutdown succeeded.
    if (strMethod == "initialize") {
        if (bInitialized) return Error(id, RPC_INVALID_REQUEST, "initialize was already sent");
    } else if (!bInitialized) {
        return Error(id, RPC_SERVER_NOT_INITIALIZED, strMethod + " before initialize");
    } else if (bShutdown) {
        return Error(id, RPC_INVALID_REQUEST, strMethod + " after shutdown");
    }
    const auto itDeferred = deferred.find(strMethod);
    // Returns before the life cycle flags are touched, so initialize and shutdown must be
    // registered through OnRequest to take effect.
    if (itDeferred != deferred.end() && runner) return Defer(incoming, itDeferred->second);
    const auto itHandler = requests.find(strMethod);
    if (itHandler == requests.end())
        return Error(id, RPC_METHOD_NOT_FOUND, "no method " + strMethod);
    // Stays false when the handler throws: after a failed initialize the client may send it again.
    bool bResult = false;
    std::string strAnswer = Answer(
        id, strMethod, [&]() { return itHandler->second(incoming.params); }, &bResult);
    // Only a request that was answered with a result moves the life cycle on.
    if (bResult) {
        if (strMethod == "initialize") bInitialized = true;
        if (strMethod == "shutdown") bShutdown = true;
    }
    return strAnswer;
}

std::optional<std::string> Dispatcher::Defer(const stIncoming& incoming,
                                             const DeferredRequest& handler) {
    Job job;
    // The handler runs inside Answer so that what it throws becomes an error answer. If it gives a
    // job, the null result in `strNow` is only a placeholder and is thrown away; after a result or
    // an error `job` is empty and `strNow` is the real answer.
    const std::string strNow = Answer(incoming.id, incoming.strMethod, [&]() {
        std::variant<json, Job> outcome = handler(incoming.params);
        if (std::holds_alternative<json>(outcome)) return std::get<json>(std::move(outcome));
        job = std::get<Job>(std::move(outcome));
        return json(nullptr);
    });
    if (!job) return strNow;
    // The id and method are copied because `incoming` ends with Handle. `this` is not, so the
    // dispatcher must outlive the task; the log may also be called from the runner's thread.
    runner([this, id = incoming.id, strMethod = incoming.strMethod, job = std::move(job)]() {
        sender(Answer(id, strMethod, job));
    });
    return std::nullopt;
}

std::string Dispatcher::Answer(const json& id, const std::string& strMethod,
                               const std::function<json()>& work, bool* pResult) {
    try {
        json result = work();
        if (pResult != nullptr) *pResult = true;
        return Serialise(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    } catch (const RpcError& error) {
        // The order of the catches matters: both RpcError and json::exception derive from
        // std::exception, and the last branch would take them as internal errors.
        return Error(id, error.Code(), error.what());
    } catch (const json::exception& error) {
        return Error(id, RPC_INVALID_PARAMS, strMethod + ": wrong parameters: " + error.what());
    } catch (const std::exception& error) {
        return Error(id, RPC_INTERNAL_ERROR, strMethod + ": " + error.what());
    }
}

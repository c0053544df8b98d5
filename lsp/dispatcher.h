// JSON-RPC over the framed messages: binds method names to handlers, keeps the
// protocol's life cycle (initialize, shutdown, exit) and answers every request,
// with the protocol's error for a bad one.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

/// Error codes of JSON-RPC and of the protocol.
enum RpcErrorCode {
    RPC_PARSE_ERROR = -32700,
    RPC_INVALID_REQUEST = -32600,
    RPC_METHOD_NOT_FOUND = -32601,
    RPC_INVALID_PARAMS = -32602,
    RPC_INTERNAL_ERROR = -32603,
    RPC_SERVER_NOT_INITIALIZED = -32002,
};

/// Thrown by a handler to answer with an error.
class RpcError : public std::runtime_error {
  public:
    RpcError(int nErrorCode, const std::string& strMessage)
        : std::runtime_error(strMessage), nCode(nErrorCode) {}
    int Code() const { return nCode; }

  private:
    int nCode;
};

class Dispatcher {
  public:
    using Request = std::function<nlohmann::json(const nlohmann::json& params)>;
    using Notification = std::function<void(const nlohmann::json& params)>;
    using Log = std::function<void(const std::string& strLine)>;
    /// The work of a request answered later, away from the reading thread:
    /// made by its handler once the parameters are read; gives the result.
    /// A handler that has its result at once gives that instead.
    using Job = std::function<nlohmann::json()>;
    using DeferredRequest =
        std::function<std::variant<nlohmann::json, Job>(const nlohmann::json& params)>;
    /// Runs a task on another thread; sends an answer made there.
    using Runner = std::function<void(std::function<void()> task)>;
    using Sender = std::function<void(const std::string& strAnswer)>;

    /// The deepest nesting of arrays and objects taken in a message.
    static constexpr std::size_t kMostNesting = 100;

    explicit Dispatcher(Log logLine) : log(std::move(logLine)) {}

    void OnRequest(const std::string& strMethod, Request handler);
    void OnNotification(const std::string& strMethod, Notification handler);
    /// A request whose job runs through `SetDeferral`'s runner and whose
    /// answer goes out through its sender.
    void OnDeferredRequest(const std::string& strMethod, DeferredRequest handler);
    void SetDeferral(Runner newRunner, Sender newSender);

    /// Handles one message body; returns the answer to send, if one is due.
    std::optional<std::string> Handle(const std::string& strBody);

    /// True once "exit" came; the status the program then ends with.
    bool Exited() const { return bExited; }
    int ExitStatus() const { return bShutdown ? 0 : 1; }

    /// The serialised form of `message`; bytes that are not UTF-8 are replaced.
    static std::string Serialise(const nlohmann::json& message);

  private:
    /// A request or a notification, read and checked.
    struct stIncoming {
        /// Null when the message has none or one of the wrong type.
        nlohmann::json id;
        /// Whether the message has an id: a request, else a notification.
        bool bHasId = false;
        std::string strMethod;
        /// Null, an object or an array.
        nlohmann::json params;
    };

    /// Parses `strBody` into `message`, an object; else the error to answer.
    std::optional<std::string> Parse(const std::string& strBody, nlohmann::json& message);
    /// Reads the request or notification of `strBody` into `incoming`; false
    /// for another message, and then `refusal` is the error to answer, if one
    /// is due (none for a client's answer).
    bool Read(const std::string& strBody, stIncoming& incoming,
              std::optional<std::string>& refusal);
    void HandleNotification(const stIncoming& incoming);
    std::optional<std::string> AnswerRequest(const stIncoming& incoming);
    /// A deferred request's answer now, or none when its job was handed to
    /// the runner, whose answer goes out through the sender.
    std::optional<std::string> Defer(const stIncoming& incoming, const DeferredRequest& handler);
    std::string Error(const nlohmann::json& id, int nCode, const std::string& strMessage);
    /// The answer of a request: `work`'s result (then `*pResult` is set), or
    /// the error it throws.
    std::string Answer(const nlohmann::json& id, const std::string& strMethod,
                       const std::function<nlohmann::json()>& work, bool* pResult = nullptr);

    Log log;
    std::map<std::string, Request> requests;
    std::map<std::string, Notification> notifications;
    std::map<std::string, DeferredRequest> deferred;
    Runner runner;
    Sender sender;
    bool bInitialized = false;
    bool bShutdown = false;
    bool bExited = false;
};

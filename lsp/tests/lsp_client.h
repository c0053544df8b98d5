// A client for the protocol tests: frames messages, runs the server on them
// in memory and splits what it answers back into messages.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "lsp/server.h"

using nlohmann::json;

// Turns protocol messages into framed strings, runs the server on them through streams in memory
// and gathers what it wrote into a ServerRun. The message builders each return complete frames, so
// a test joins them with "+" into one input. RunOn hands that input over at once and reads the
// output when the server has returned. RunInTurns runs the server on a second thread and holds
// each Turn back until enough diagnostics have come out, with TurnStreams as the state both
// threads share. Initialize takes id 1 and ShutdownAndExit 999 by default, so a test needs other
// ids for its own requests.
inline std::string Frame(const std::string& strBody) {
    return "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}
// A string literal converts equally well to std::string and to json, so a call with a bare literal
// is ambiguous: callers with raw text wrap it in std::string.
inline std::string Frame(const json& message) {
    return Frame(message.dump());
}

// Passing nullptr for `params` keeps the member and sends it as null; leaving the argument out
// sends an empty object.
inline json Request(int nId, const std::string& strMethod, json params = json::object()) {
    return json{{"jsonrpc", "2.0"}, {"id", nId}, {"method", strMethod}, {"params", params}};
}
inline json Notification(const std::string& strMethod, json params = json::object()) {
    return json{{"jsonrpc", "2.0"}, {"method", strMethod}, {"params", params}};
}

struct ServerRun {
    // Stays -1 until RunServer has returned, so it can't be taken for the 0 or 1 the tests expect.
    int nStatus = -1;
    std::vector<json> messages;
    std::string strLog;

    /// The answer to request `nId`.
    json Answer(int nId) const {
        // The first match wins. A message with a "method" is a request or notification of the
        // server's own, whose id may equal one of the client's. Without a match the result is
        // null, and indexing that gives null again, so a comparison with an expected value fails
        // instead of throwing.
        for (const json& message : messages) {
            if (message.contains("id") && message["id"] == nId && !message.contains("method"))
                return message;
        }
        return json();
    }
    /// Every diagnostics notification for `strUri`, in order.
    std::vector<json> Published(const std::string& strUri) const {
        // Gives just the params of each notification, so callers index "diagnostics" and "version"
        // directly. Answers have no "method" and fall out through the empty default.
        std::vector<json> published;
        for (const json& message : messages) {
            if (message.value("method", "") == "textDocument/publishDiagnostics" &&
                message["params"]["uri"] == strUri)
                published.push_back(message["params"]);
        }
        return published;
    }
};

/// The messages of a server's output.
inline std::vector<json> MessagesOf(const std::string& strOut) {
    std::vector<json> messages;
    std::size_t nAt = 0;
    while (nAt < strOut.size()) {
        const std::size_t nEnd = strOut.find("\r\n\r\n", nAt);
        if (nEnd == std::string::npos) break;
        // 16 is the length of "Content-Length: ", which must be the sole header. For
        // "Content-Length: 2\r\n\r\n{}" the blank line is found at 17, the number is the one
        // character at 16, the body starts at 21 and the next message at 23. A wrong length makes
        // the parse throw and so fails the test.
        const std::size_t nLength = std::stoul(strOut.substr(nAt + 16, nEnd - nAt - 16));
        messages.push_back(json::parse(strOut.substr(nEnd + 4, nLength)));
        nAt = nEnd + 4 + nLength;
    }
    return messages;
}

/// Runs the server on `strInput` until it ends.
inline ServerRun RunOn(const std::string& strInput) {
    std::istringstream in(strInput);
    std::ostringstream out;
    std::ostringstream log;
    ServerRun run;
    run.nStatus = RunServer(in, out, log);
    run.strLog = log.str();
    run.messages = MessagesOf(out.str());
    return run;
}

/// Part of a client's input, sent once the server has sent `nAfterPublished`
/// diagnostics notifications in all: what a client sends on seeing them.
struct Turn {
    std::string strInput;
    // Counts from the start of the run, not from the turn before; 0 lets a turn go in without
    // waiting.
    std::size_t nAfterPublished = 0;
};

/// The server's standard input and output for RunInTurns: the input comes a
/// turn at a time, the output is seen as it is written.
class TurnStreams {
  public:
    class Input : public std::streambuf {
      public:
        explicit Input(TurnStreams& owner) : streams(owner) {}

      protected:
        // Called on the server's reading thread when the current part is used up. It blocks until
        // another part or the end comes; parts still queued are handed out before the end of input
        // is reported.
        int_type underflow() override {
            std::unique_lock<std::mutex> lock(streams.mutex);
            streams.changed.wait(lock,
                                 [this]() { return streams.bClosed || !streams.parts.empty(); });
            if (streams.parts.empty()) return traits_type::eof();
            // The get area points into this string, so it has to live in the buffer and may be
            // replaced only here, once it is read to its end. A part needs at least one byte,
            // because the first one is returned.
            strCurrent = std::move(streams.parts.front());
            streams.parts.pop_front();
            setg(strCurrent.data(), strCurrent.data(), strCurrent.data() + strCurrent.size());
            return traits_type::to_int_type(*gptr());
        }

      private:
        TurnStreams& streams;
        std::string strCurrent;
    };
    class Output : public std::streambuf {
      public:
        explicit Output(TurnStreams& owner) : streams(owner) {}

      protected:
        // No put area is ever set, so single characters arrive here and take the same locked path
        // as blocks do.
        int_type overflow(int_type nChar) override {
            if (nChar == traits_type::eof()) return traits_type::not_eof(nChar);
            const char ch = traits_type::to_char_type(nChar);
            xsputn(&ch, 1);
            return nChar;
        }
        std::streamsize xsputn(const char* pData, std::streamsize nSize) override {
            const std::lock_guard<std::mutex> lock(streams.mutex);
            streams.strOutput.append(pData, static_cast<std::size_t>(nSize));
            // Wakes RunInTurns, which then counts the published diagnostics again.
            streams.changed.notify_all();
            return nSize;
        }

      private:
        TurnStreams& streams;
    };

    // Guards `parts`, `bClosed` and `strOutput`. The one condition variable serves both
    // directions, new input for the server and new output for the test, hence notify_all at each
    // change.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> parts;
    bool bClosed = false;
    std::string strOutput;
};

/// Runs the server on `turns`, each sent when the server has published as
/// often as it waits for (at most a minute), then ends its input.
inline ServerRun RunInTurns(const std::vector<Turn>& turns) {
    TurnStreams streams;
    TurnStreams::Input inBuffer(streams);
    TurnStreams::Output outBuffer(streams);
    std::istream in(&inBuffer);
    std::ostream out(&outBuffer);
    std::ostringstream log;
    ServerRun run;
    std::thread server([&]() { run.nStatus = RunServer(in, out, log); });
    // Call it with the mutex held: it searches the raw output, which the server's thread appends
    // to.
    auto published = [&streams]() {
        std::size_t nCount = 0;
        for (std::size_t nAt = streams.strOutput.find("textDocument/publishDiagnostics");
             nAt != std::string::npos;
             nAt = streams.strOutput.find("textDocument/publishDiagnostics", nAt + 1))
            ++nCount;
        return nCount;
    };
    for (const Turn& turn : turns) {
        std::unique_lock<std::mutex> lock(streams.mutex);
        // The result of the wait is ignored: after a minute the turn is sent anyway, so a server
        // that publishes too little leads to failed expectations and not to a test that hangs
        // here.
        streams.changed.wait_for(lock, std::chrono::minutes(1),
                                 [&]() { return published() >= turn.nAfterPublished; });
        streams.parts.push_back(turn.strInput);
        streams.changed.notify_all();
    }
    {
        const std::lock_guard<std::mutex> lock(streams.mutex);
        streams.bClosed = true;
        streams.changed.notify_all();
    }
    // Must come before the reads below: the server's thread writes `nStatus`, the log and the
    // output, and after the join they are read without the lock.
    server.join();
    run.strLog = log.str();
    run.messages = MessagesOf(streams.strOutput);
    return run;
}

/// An initialize request with `options` as the "quillbeat" settings.
inline std::string Initialize(json options = json::object(), json capabilities = json::object()) {
    // The request and the "initialized" notification go together, so whatever is appended arrives
    // at a server that is ready.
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
    // A change without a "range" replaces the document, by the protocol's rule.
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

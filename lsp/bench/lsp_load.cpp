// Load benchmark of quillbeat-lsp (POSIX): what a huge score, a busy check
// and hostile input do to the server, measured from outside with its exit
// status and peak RSS.
//
//   quillbeat_lsp_load big SERVER SCORE        one score: publish, a hover, the end
//   quillbeat_lsp_load busy SERVER SCORE       50 requests while the score is checked
//   quillbeat_lsp_load changes SERVER SCORE    incremental changes of a huge score
//   quillbeat_lsp_load many SERVER SCORE       5,000 open scores, then 20 other documents
//   quillbeat_lsp_load hostile SERVER CASE DIR one hostile input (a FIFO and files in DIR)
#include <sys/stat.h>

#include <cstring>

#include "lsp/bench/bench_client.h"

using namespace bench;

namespace {

const std::string kUri = "file:///bench/score.3mle";

// An nId of 0 makes a notification, as the message then gets no id member; requests therefore need
// an id other than 0.
json Message(const std::string& strMethod, json params, int nId = 0) {
    json message = {{"jsonrpc", "2.0"}, {"method", strMethod}, {"params", std::move(params)}};
    if (nId != 0) message["id"] = nId;
    return message;
}

json At(const std::string& strUri, long nLine, long nCharacter) {
    return {{"textDocument", {{"uri", strUri}}},
            {"position", {{"line", nLine}, {"character", nCharacter}}}};
}

// A message without an id reads as 0 and does not match the ids used here. Messages with a method
// are left out because a request from the server to the client has an id of its own, which may
// equal nId.
auto IdIs(int nId) {
    return [nId](const json& m) { return m.value("id", 0) == nId && !m.contains("method"); };
}

// Any version matches, so a caller that sends several changes must itself know which check a
// publishing belongs to. Busy does so by sending a change only after the previous check was
// published.
auto PublishedFor(const std::string& strUri) {
    return [strUri](const json& m) {
        return m.value("method", "") == "textDocument/publishDiagnostics" &&
               m["params"]["uri"] == strUri;
    };
}

// The options go under the quillbeat key of initializationOptions. Id 1 is taken by this request,
// so the modes number theirs from 2 up.
void Initialize(Server& server, json options = json::object()) {
    server.Send(Message("initialize",
                        {{"capabilities", json::object()},
                         {"initializationOptions", {{"quillbeat", std::move(options)}}}},
                        1));
    server.WaitFor(IdIs(1));
    server.Send(Message("initialized", json::object()));
}

void Open(Server& server, const std::string& strUri, const std::string& strText) {
    server.Send(
        Message("textDocument/didOpen",
                {{"textDocument",
                  {{"uri", strUri}, {"languageId", "3mle"}, {"version", 1}, {"text", strText}}}}));
}

// Shutdown and exit, each waited for at most `timeout`; the server is killed
// when it does not end. Prints the exit status and the peak RSS.
void End(Server& server, Clock::duration timeout = std::chrono::seconds(60)) {
    server.Send(Message("shutdown", nullptr, 9999));
    // Without an answer in time the message is null; exit is sent all the same, and the killer
    // below deals with a server that stays.
    const Received answer = server.WaitFor(IdIs(9999), timeout);
    std::printf("shutdown: %s\n", answer.message.is_null() ? "no answer" : "answered");
    server.Send(Message("exit", nullptr));
    std::thread killer;
    bool bDone = false;
    std::mutex mutex;
    std::condition_variable done;
    // Finish blocks until the process has ended and has no time limit here, so a second thread
    // keeps the time. Killing the server is what lets Finish return.
    killer = std::thread([&]() {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait gives back the value of bDone, so false means the time ran out with the server
        // still there. As bDone is looked at before sleeping, a server that ends before this
        // thread gets here is not missed.
        if (!done.wait_for(lock, timeout, [&]() { return bDone; })) {
            std::printf("the server did not end: killed\n");
            server.Kill();
        }
    });
    long nPeakKb = 0;
    const int nStatus = server.Finish(&nPeakKb);
    {
        // Setting the flag under the mutex keeps it from changing between the killer's look at it
        // and its sleep. Otherwise the notification could be lost and End would sit out the whole
        // timeout.
        const std::lock_guard<std::mutex> lock(mutex);
        bDone = true;
    }
    done.notify_all();
    // The killer uses locals of this function by reference, so it must be over before they go out
    // of scope.
    killer.join();
    std::printf("exit status %d, peak RSS %.1f MB\n", nStatus, static_cast<double>(nPeakKb) / 1024);
}

// An error, a null result or a null message (no answer came) is printed whole as JSON, so the
// report still shows what came instead of a hover text.
std::string HoverText(const json& answer) {
    if (!answer.contains("result") || answer["result"].is_null()) return answer.dump();
    return answer["result"]["contents"]["value"];
}

int Big(Server& server, const std::string& strScore) {
    Initialize(server);
    const Clock::time_point opened = Clock::now();
    Open(server, kUri, strScore);
    // No timeout is given. A null message is taken to mean that the server ended before it
    // published, and End then still reports the exit status and the peak memory.
    const Received published = server.WaitFor(PublishedFor(kUri));
    if (published.message.is_null()) {
        std::printf("no diagnostics published: the server ended after %.1f ms\n",
                    Ms(published.at - opened));
        End(server);
        return 1;
    }
    const json& diagnostics = published.message["params"]["diagnostics"];
    std::printf("published %zu diagnostics in %.1f ms\n", diagnostics.size(),
                Ms(published.at - opened));
    // Calling back() on an empty array is undefined, so a score without diagnostics skips this
    // line.
    if (!diagnostics.empty())
        std::printf("last one: %s\n", diagnostics.back()["message"].get<std::string>().c_str());
    const Clock::time_point sent = Clock::now();
    server.Send(Message("textDocument/hover", At(kUri, 1, 5), 2));
    const Received hover = server.WaitFor(IdIs(2));
    std::printf("hover in %.1f ms: %s\n", Ms(hover.at - sent), HoverText(hover.message).c_str());
    End(server);
    return 0;
}

// Keeps a check running nearly all the time and sends one request after the other into it. When a
// check is published, a small change starts the next, until 50 answers have been counted.
int Busy(Server& server, const std::string& strScore) {
    Initialize(server);
    const Clock::time_point opened = Clock::now();
    Open(server, kUri, strScore);
    // The first request right after the open, then one every 20 ms while the
    // score is checked; a change starts another check when one ends.
    std::vector<double> latencies;
    std::vector<double> publishMs;
    const char* const aszMethods[] = {"textDocument/hover", "textDocument/documentSymbol",
                                      "textDocument/codeAction"};
    int nVersion = 1;
    Clock::time_point checkStart = opened;
    double firstMs = 0;
    // The loop ends on the number of counted latencies, not of requests, so it may send more than
    // 50. The three methods take turns: request 0 is a hover, 1 a documentSymbol, 2 a codeAction,
    // 3 a hover again.
    for (int nRequest = 0; latencies.size() < 50; ++nRequest) {
        const std::string strMethod = aszMethods[nRequest % 3];
        json params = At(kUri, 3 + nRequest, 0);
        // At supplies a position for the hover; documentSymbol takes none, and codeAction wants a
        // range and a context instead.
        if (strMethod == "textDocument/documentSymbol") params.erase("position");
        if (strMethod == "textDocument/codeAction") {
            params.erase("position");
            params["range"] = {{"start", {{"line", 3}, {"character", 0}}},
                               {"end", {{"line", 3}, {"character", 0}}}};
            params["context"] = {{"diagnostics", json::array()}};
        }
        const int nId = 100 + nRequest;
        const Clock::time_point sent = Clock::now();
        server.Send(Message(strMethod, params, nId));
        const Received answer = server.WaitFor(IdIs(nId));
        const double answerMs = Ms(answer.at - sent);
        // The first latency is reported on its own, whether or not it is among the counted ones.
        if (nRequest == 0) firstMs = answerMs;
        std::printf("  %s: %.1f ms after %.1f ms of check\n", strMethod.c_str(), answerMs,
                    Ms(sent - checkStart));
        // Only what was answered while a check ran counts.
        const Received published =
            server.WaitFor(PublishedFor(kUri), std::chrono::milliseconds(20));
        // The wait of 20 ms above both spaces the requests and looks for the end of the check.
        // Nothing published by then means that the check was still running when the answer came,
        // so the latency counts.
        if (published.message.is_null()) {
            latencies.push_back(answerMs);
            continue;
        }
        // The check ended before or during the wait, and the arrival times decide. With the answer
        // at 105 ms, a publishing at 112 ms counts the request, one at 103 ms does not.
        if (published.at > answer.at) latencies.push_back(answerMs);
        publishMs.push_back(Ms(published.at - checkStart));
        ++nVersion;
        // The next check is timed from just before its change is sent, so the sending is part of
        // its time.
        checkStart = Clock::now();
        server.Send(Message(
            "textDocument/didChange",
            {{"textDocument", {{"uri", kUri}, {"version", nVersion}}},
             {"contentChanges", json::array({{{"range",
                                               {{"start", {{"line", 0}, {"character", 0}}},
                                                {"end", {{"line", 0}, {"character", 0}}}}},
                                              {"text", nVersion % 2 ? "// a\n" : "// b\n"}}})}}));
    }
    // A copy is sorted. The loop adds one latency at a time and stops at 50, so the median printed
    // is element 25, the upper of the two middle ones.
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "%zu requests answered during checks: first after open %.1f ms, median %.1f ms, "
        "worst %.1f ms\n",
        latencies.size(), firstMs, sorted[sorted.size() / 2], sorted.back());
    for (const double ms : publishMs) std::printf("check published after %.1f ms\n", ms);
    End(server);
    return 0;
}

// Measures how long the server takes to apply small edits to a large text, using a hover as the
// sign that the edits before it are in.
int Changes(Server& server, const std::string& strScore) {
    Initialize(server);
    Open(server, kUri, strScore);
    int nVersion = 1;
    auto change = [&]() {
        ++nVersion;
        server.Send(
            Message("textDocument/didChange",
                    {{"textDocument", {{"uri", kUri}, {"version", nVersion}}},
                     {"contentChanges", json::array({{{"range",
                                                       {{"start", {{"line", 5}, {"character", 0}}},
                                                        {"end", {{"line", 5}, {"character", 0}}}}},
                                                      {"text", "c"}}})}}));
    };
    // Each change then a hover: the hover waits for the change to be applied.
    std::vector<double> appliedMs;
    // Each round waits for its hover, so the changes do not pile up here. The diagnostics are not
    // waited for, and checks may run meanwhile.
    for (int n = 0; n < 10; ++n) {
        const Clock::time_point sent = Clock::now();
        change();
        server.Send(Message("textDocument/hover", At(kUri, 5, 0), 100 + n));
        const Received answer = server.WaitFor(IdIs(100 + n));
        appliedMs.push_back(Ms(answer.at - sent));
    }
    std::sort(appliedMs.begin(), appliedMs.end());
    std::printf("a change and a hover after it: median %.1f ms, worst %.1f ms (10)\n",
                appliedMs[appliedMs.size() / 2], appliedMs.back());
    // Twenty quick changes, then a hover.
    for (int n = 0; n < 20; ++n) change();
    // The clock starts after the last of the 20 changes is written, so the time covers only what
    // the hover still has to wait for.
    const Clock::time_point sent = Clock::now();
    server.Send(Message("textDocument/hover", At(kUri, 5, 0), 200));
    const Received answer = server.WaitFor(IdIs(200));
    std::printf("a hover after 20 quick changes: %.1f ms\n", Ms(answer.at - sent));
    End(server);
    return 0;
}

// Sets up the files the cases need, sends the input of one case, and then sees whether the server
// answers an ordinary request and ends by itself. Every wait has a limit, so a server that hangs
// still leads to a report.
int Hostile(Server& server, const std::string& strCase, const std::string& strDir) {
    const std::string strFifo = strDir + "/fifo";
    const std::string strHuge = strDir + "/huge.custom";
    ::mkfifo(strFifo.c_str(), 0600);
    // Seeking to 2^30 - 1 and writing one byte makes a file of exactly 1,073,741,824 bytes. The
    // skipped part reads as zeros and takes no disk space where the file system supports holes.
    if (std::FILE* pHuge = std::fopen(strHuge.c_str(), "wb")) {
        std::fseek(pHuge, (1L << 30) - 1, SEEK_SET);
        std::fputc('\n', pHuge);
        std::fclose(pHuge);
    }
    const std::string strScoreUri = "file://" + strDir + "/song.3mle";
    // The body is put together as text, so that strLine reaches the server digit for digit. The id
    // is always 5, which the waits below look for.
    auto hoverBody = [](const std::string& strLine) {
        return R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":)"
               R"({"textDocument":{"uri":"file:///bench/score.3mle"},"position":{"line":)" +
               strLine + R"(,"character":0}}})";
    };
    // Content-Length counts the bytes of the body alone, without the header or the empty line that
    // ends it.
    auto frame = [](const std::string& strBody) {
        return "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
    };
    const auto timeout = std::chrono::seconds(15);
    Received answer;
    if (strCase == "nested") {
        // Before initialize.
        std::string strBody;
        // Each level adds 5 bytes in front and one brace behind, so the body has 250,000 + 1 +
        // 50,000 = 300,001 bytes. It is well-formed JSON; only its depth is unusual.
        for (int n = 0; n < 50000; ++n) strBody += R"({"a":)";
        strBody += "1" + std::string(50000, '}');
        server.SendBytes(frame(strBody));
        // The body has no id, so its answer can only be recognized by being an error.
        answer = server.WaitFor([](const json& m) { return m.contains("error"); }, timeout);
        Initialize(server);
    } else if (strCase == "header") {
        Initialize(server);
        // A gigabyte of header line without an end, then a frame.
        server.SendBytes("X-Pad: ");
        const std::string strChunk(1 << 20, 'x');
        for (int n = 0; n < 1024; ++n) {
            // Sending stops early when the server no longer takes bytes. main ignores SIGPIPE, so
            // writing to a closed pipe fails here instead of ending the benchmark.
            if (!server.SendBytes(strChunk)) break;
        }
        server.SendBytes("\r\n\r\n");
        server.SendBytes(frame(hoverBody("0")));
        answer = server.WaitFor(IdIs(5), timeout);
    } else if (strCase == "fifo" || strCase == "zero" || strCase == "huge") {
        // A FIFO that nobody writes to can block its reader, /dev/zero never comes to an end, and
        // the huge file is longer than a settings file would be.
        const std::string strFile = strCase == "fifo"   ? strFifo
                                    : strCase == "zero" ? std::string("/dev/zero")
                                                        : strHuge;
        Initialize(server, {{"customMMLFile", strFile}});
        // The score itself is tiny, so its diagnostics coming in time shows that the custom file
        // did not hold up the check.
        Open(server, strScoreUri, "[A]\nc\n");
        answer = server.WaitFor(PublishedFor(strScoreUri), timeout);
    } else if (strCase == "convert") {
        Initialize(server);
        server.Send(
            Message("workspace/executeCommand",
                    {{"command", "quillbeat.convert"}, {"arguments", {"file://" + strFifo}}}, 5));
        answer = server.WaitFor(IdIs(5), timeout);
    } else if (strCase == "1e300" || strCase == "2^64") {
        Initialize(server);
        Open(server, kUri, "[A]\nc\n");
        // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer can hold; 1e300
        // is a valid JSON number far outside every integer type. The score is opened first, so the
        // hover names an open document.
        server.SendBytes(frame(hoverBody(strCase == "1e300" ? "1e300" : "18446744073709551616")));
        answer = server.WaitFor(IdIs(5), timeout);
    } else {
        std::fprintf(stderr, "no case %s\n", strCase.c_str());
        return 2;
    }
    std::string strAnswer = answer.message.is_null() ? "nothing" : answer.message.dump();
    if (strAnswer.size() > 300) strAnswer = strAnswer.substr(0, 300) + "...";
    std::printf("%s: answered %s\n", strCase.c_str(), strAnswer.c_str());
    // Still answering?
    server.Send(Message("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}, 6));
    // Several cases never open kUri. Any answer with this id will do, an error too, since only the
    // server's being responsive is asked.
    const Received symbols = server.WaitFor(IdIs(6), timeout);
    std::printf("a request after it: %s\n", symbols.message.is_null() ? "no answer" : "answered");
    End(server, timeout);
    return 0;
}

// 5,000 open scores, then 20 documents that are no scores (the settings name
// no custom MML file): the time from the first of them until shutdown is
// answered, which waits for every check under way, and the checks made
// meanwhile.
int Many(Server& server, const std::string& strScore) {
    constexpr int kScores = 5000;
    constexpr int kOthers = 20;
    Initialize(server);
    const Clock::time_point opened = Clock::now();
    for (int n = 0; n < kScores; ++n)
        Open(server, "file:///bench/many/s" + std::to_string(n) + ".3mle", strScore);
    // Going through the scores by name makes sure that every one has been published before the
    // clock for the other documents starts.
    for (int n = 0; n < kScores; ++n) {
        if (server.WaitFor(PublishedFor("file:///bench/many/s" + std::to_string(n) + ".3mle"))
                .message.is_null()) {
            std::printf("score %d was never published\n", n);
            End(server);
            return 1;
        }
    }
    std::printf("%d scores opened and published in %.1f ms\n", kScores, Ms(Clock::now() - opened));
    const Clock::time_point sent = Clock::now();
    for (int n = 0; n < kOthers; ++n) {
        server.Send(Message("textDocument/didOpen",
                            {{"textDocument",
                              {{"uri", "file:///bench/many/notes" + std::to_string(n) + ".txt"},
                               {"languageId", "plaintext"},
                               {"version", 1},
                               {"text", "notes\n"}}}}));
    }
    // Sent right behind the documents. End sends a second shutdown with id 9999, so this one needs
    // an id of its own.
    server.Send(Message("shutdown", nullptr, 9998));
    const Received answer = server.WaitFor(IdIs(9998));
    std::printf("%d other documents opened, shutdown answered after %.1f ms\n", kOthers,
                Ms(answer.at - sent));
    int nRechecked = 0;
    const auto anyPublished = [](const json& m) {
        return m.value("method", "") == "textDocument/publishDiagnostics";
    };
    // A wait of 0 ms takes only what has already come in. The publishings of the first checks were
    // used up above, so those left over are from checks made again.
    while (!server.WaitFor(anyPublished, std::chrono::milliseconds(0)).message.is_null())
        ++nRechecked;
    std::printf("scores checked again: %d\n", nRechecked);
    End(server);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s big|busy|changes|many|hostile SERVER SCORE|CASE [DIR]\n",
                     argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A server that dies while being written to must not take the benchmark down before End prints
    // its exit status.
    signal(SIGPIPE, SIG_IGN);
    const std::string strMode = argv[1];
    Server server(argv[2]);
    // Handled before the file is read, because in this mode argv[3] names a case and not a score.
    if (strMode == "hostile") return Hostile(server, argv[3], argc > 4 ? argv[4] : "/tmp");
    const std::string strScore = ReadFile(argv[3]);
    if (strMode == "big") return Big(server, strScore);
    if (strMode == "busy") return Busy(server, strScore);
    if (strMode == "changes") return Changes(server, strScore);
    if (strMode == "many") return Many(server, strScore);
    std::fprintf(stderr, "no mode %s\n", strMode.c_str());
    return 2;
}

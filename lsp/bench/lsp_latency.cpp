// Latency benchmark of quillbeat-lsp (POSIX): starts the server on pipes and
// measures (1) the time from sending a change of a score to receiving its
// diagnostics, median of 20 changes, and (2) the time a hover takes to be
// answered while a large score is checked, median of 20.
//
//   quillbeat_lsp_latency SERVER SMALL_SCORE LARGE_SCORE
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Received {
    Clock::time_point at;
    json message;
};

class Server {
  public:
    explicit Server(const char* szPath) {
        int toServer[2];
        int fromServer[2];
        if (pipe(toServer) != 0 || pipe(fromServer) != 0) std::exit(1);
        pid = fork();
        if (pid == 0) {
            dup2(toServer[0], 0);
            dup2(fromServer[1], 1);
            close(toServer[1]);
            close(fromServer[0]);
            execl(szPath, szPath, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toServer[0]);
        close(fromServer[1]);
        nWrite = toServer[1];
        nRead = fromServer[0];
        reader = std::thread([this]() { ReadLoop(); });
    }
    ~Server() {
        close(nWrite);
        reader.join();
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
    }

    void Send(const json& message) {
        const std::string strBody = message.dump();
        const std::string strFrame =
            "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
        std::size_t nDone = 0;
        while (nDone < strFrame.size()) {
            const ssize_t nWritten =
                write(nWrite, strFrame.data() + nDone, strFrame.size() - nDone);
            if (nWritten <= 0) std::exit(1);
            nDone += static_cast<std::size_t>(nWritten);
        }
    }

    /// Waits for the first message that `match` takes, dropping those before it.
    template <class Match>
    Received WaitFor(Match match) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            while (!received.empty()) {
                Received next = std::move(received.front());
                received.pop_front();
                if (match(next.message)) return next;
            }
            arrived.wait(lock);
        }
    }

  private:
    void ReadLoop() {
        std::string strBuffer;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t nRead0 = read(nRead, buffer, sizeof buffer);
            if (nRead0 <= 0) return;
            strBuffer.append(buffer, static_cast<std::size_t>(nRead0));
            for (;;) {
                const std::size_t nEnd = strBuffer.find("\r\n\r\n");
                if (nEnd == std::string::npos) break;
                const std::size_t nLength = std::stoul(strBuffer.substr(16, nEnd - 16));
                if (strBuffer.size() < nEnd + 4 + nLength) break;
                Received one{Clock::now(), json::parse(strBuffer.substr(nEnd + 4, nLength))};
                strBuffer.erase(0, nEnd + 4 + nLength);
                const std::lock_guard<std::mutex> lock(mutex);
                received.push_back(std::move(one));
                arrived.notify_all();
            }
        }
    }

    pid_t pid = -1;
    int nWrite = -1;
    int nRead = -1;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Received> received;
};

std::string ReadFile(const char* szPath) {
    std::ifstream in(szPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

json Change(const std::string& strUri, int nVersion, const std::string& strText) {
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params",
             {{"textDocument", {{"uri", strUri}, {"version", nVersion}}},
              {"contentChanges", json::array({{{"range",
                                                {{"start", {{"line", 0}, {"character", 0}}},
                                                 {"end", {{"line", 0}, {"character", 0}}}}},
                                               {"text", strText}}})}}}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SERVER SMALL_SCORE LARGE_SCORE\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Server server(argv[1]);
    server.Send({{"jsonrpc", "2.0"},
                 {"id", 1},
                 {"method", "initialize"},
                 {"params", {{"capabilities", json::object()}}}});
    server.WaitFor([](const json& m) { return m.value("id", 0) == 1; });
    server.Send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});

    auto open = [&](const std::string& strUri, const std::string& strText) {
        server.Send(
            {{"jsonrpc", "2.0"},
             {"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument",
                {{"uri", strUri}, {"languageId", "3mle"}, {"version", 1}, {"text", strText}}}}}});
    };
    auto publishedFor = [](const std::string& strUri, int nVersion) {
        return [strUri, nVersion](const json& m) {
            return m.value("method", "") == "textDocument/publishDiagnostics" &&
                   m["params"]["uri"] == strUri && m["params"].value("version", -1) == nVersion;
        };
    };

    // (1) A change of the small score to its diagnostics.
    const std::string strSmall = ReadFile(argv[2]);
    const std::string strSmallUri = "file:///bench/small.3mle";
    open(strSmallUri, strSmall);
    std::size_t nDiagnostics = 0;
    {
        const Received first = server.WaitFor(publishedFor(strSmallUri, 1));
        nDiagnostics = first.message["params"]["diagnostics"].size();
    }
    std::vector<double> changeMs;
    for (int nVersion = 2; nVersion <= 21; ++nVersion) {
        const Clock::time_point sent = Clock::now();
        server.Send(Change(strSmallUri, nVersion, nVersion % 2 == 0 ? "// a\n" : "// b\n"));
        const Received published = server.WaitFor(publishedFor(strSmallUri, nVersion));
        changeMs.push_back(Ms(published.at - sent));
    }
    std::printf(
        "small score: %zu bytes, %zu diagnostics; change to diagnostics published: "
        "median %.1f ms, min %.1f, max %.1f (20 changes)\n",
        strSmall.size(), nDiagnostics, Median(changeMs),
        *std::min_element(changeMs.begin(), changeMs.end()),
        *std::max_element(changeMs.begin(), changeMs.end()));

    // (2) Hovers while the large score is checked.
    const std::string strLarge = ReadFile(argv[3]);
    const std::string strLargeUri = "file:///bench/large.3mle";
    open(strLargeUri, strLarge);
    {
        // The first outline is made on the first hover; it is kept afterwards.
        const Clock::time_point first = Clock::now();
        server.Send({{"jsonrpc", "2.0"},
                     {"id", 100},
                     {"method", "textDocument/hover"},
                     {"params",
                      {{"textDocument", {{"uri", strLargeUri}}},
                       {"position", {{"line", 5}, {"character", 0}}}}}});
        const Received answer =
            server.WaitFor([](const json& m) { return m.value("id", 0) == 100; });
        std::printf("large score: %zu bytes; first hover (the outline made): %.1f ms\n",
                    strLarge.size(), Ms(answer.at - first));
    }
    std::vector<double> hoverMs;
    std::vector<double> checkMs;
    int nVersion = 1;
    for (int nRound = 0; nRound < 20; ++nRound) {
        ++nVersion;
        const Clock::time_point changed = Clock::now();
        server.Send(Change(strLargeUri, nVersion, "// c\n"));
        // A hover at once, while the check of the change runs.
        const int nId = 200 + nRound;
        const Clock::time_point sent = Clock::now();
        server.Send({{"jsonrpc", "2.0"},
                     {"id", nId},
                     {"method", "textDocument/hover"},
                     {"params",
                      {{"textDocument", {{"uri", strLargeUri}}},
                       {"position", {{"line", 7 + nRound}, {"character", 0}}}}}});
        const Received answer =
            server.WaitFor([nId](const json& m) { return m.value("id", 0) == nId; });
        hoverMs.push_back(Ms(answer.at - sent));
        const Received published = server.WaitFor(publishedFor(strLargeUri, nVersion));
        checkMs.push_back(Ms(published.at - changed));
        if (answer.at > published.at)
            std::printf("  (round %d: the check ended before the hover)\n", nRound);
    }
    std::printf(
        "large score: hover answered while it is checked: median %.1f ms, max %.1f "
        "(20 hovers); its check took median %.1f ms\n",
        Median(hoverMs), *std::max_element(hoverMs.begin(), hoverMs.end()), Median(checkMs));
    server.Send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
    server.WaitFor([](const json& m) { return m.value("id", 0) == 2; });
    server.Send({{"jsonrpc", "2.0"}, {"method", "exit"}});
    return 0;
}

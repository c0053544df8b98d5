// The client of the language server's benchmarks (POSIX): starts the server
// on pipes, sends framed messages and keeps what it answers, each with the
// time it came; at the end, the server's exit status and peak memory.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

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
        nToServer = toServer[1];
        nFromServer = fromServer[0];
        reader = std::thread([this]() { ReadLoop(); });
    }
    ~Server() { Finish(); }

    /// Closes the server's input and waits for it to end: its exit status
    /// (128 + the signal when a signal ended it) and its peak RSS in KiB.
    int Finish(long* pPeakKb = nullptr) {
        if (pid < 0) return nStatus;
        close(nToServer);
        reader.join();
        int nWaitStatus = 0;
        struct rusage usage {};
        wait4(pid, &nWaitStatus, 0, &usage);
        pid = -1;
        nPeakKb = usage.ru_maxrss;
        nStatus = WIFEXITED(nWaitStatus) ? WEXITSTATUS(nWaitStatus) : 128 + WTERMSIG(nWaitStatus);
        if (pPeakKb != nullptr) *pPeakKb = nPeakKb;
        return nStatus;
    }

    void Send(const json& message) {
        const std::string strBody = message.dump();
        SendBytes("Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody);
    }

    /// Writes `strFrame` as it is; false when the server no longer reads.
    bool SendBytes(const std::string& strFrame) {
        std::size_t nDone = 0;
        while (nDone < strFrame.size()) {
            const ssize_t nWritten =
                write(nToServer, strFrame.data() + nDone, strFrame.size() - nDone);
            if (nWritten <= 0) return false;
            nDone += static_cast<std::size_t>(nWritten);
        }
        return true;
    }

    /// Takes the first message that `match` takes, leaving the others for
    /// later; a null message when the server ends or `timeout` passes first.
    template <class Match>
    Received WaitFor(Match match, Clock::duration timeout = std::chrono::hours(1)) {
        const Clock::time_point until = Clock::now() + timeout;
        std::unique_lock<std::mutex> lock(mutex);
        std::size_t nSeen = 0;
        for (;;) {
            for (; nSeen < received.size(); ++nSeen) {
                if (!match(received[nSeen].message)) continue;
                Received next = std::move(received[nSeen]);
                received.erase(received.begin() + static_cast<std::ptrdiff_t>(nSeen));
                return next;
            }
            if (bEnded) return Received{Clock::now(), json()};
            if (arrived.wait_until(lock, until) == std::cv_status::timeout &&
                nSeen == received.size())
                return Received{Clock::now(), json()};
        }
    }

    /// Ends a server that does not end by itself.
    void Kill() {
        if (pid > 0) kill(pid, SIGKILL);
    }

  private:
    void ReadLoop() {
        std::string strBuffer;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t nBytes = read(nFromServer, buffer, sizeof buffer);
            if (nBytes <= 0) {
                const std::lock_guard<std::mutex> lock(mutex);
                bEnded = true;
                arrived.notify_all();
                return;
            }
            strBuffer.append(buffer, static_cast<std::size_t>(nBytes));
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
    int nStatus = -1;
    long nPeakKb = 0;
    bool bEnded = false;
    /// The pipes' ends: the server's input and its output.
    int nToServer = -1;
    int nFromServer = -1;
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

}  // namespace bench

// The server's two threads beside the one that reads requests: one checks the
// queued scores one after the other, the other runs the tasks set aside
// (the work of requests answered later), one after the other.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CheckScheduler {
  public:
    /// Checks the open score at `strUri` (and publishes what it finds), on the
    /// checking thread; `bAgain` when it was queued to be checked again as it
    /// stands (new settings, a new custom MML text), not for a change of its
    /// own text.
    using Check = std::function<void(const std::string& strUri, bool bAgain)>;

    /// Starts both threads; `check` is called for each queued URI.
    explicit CheckScheduler(Check check);
    ~CheckScheduler();
    CheckScheduler(const CheckScheduler&) = delete;
    CheckScheduler& operator=(const CheckScheduler&) = delete;

    /// Queues a check of `strUri` unless one is queued already (a queued check
    /// reads the document's text when it starts) or the threads are stopped;
    /// `bAgain` as for `Check`, kept by a check queued already.
    void Queue(const std::string& strUri, bool bAgain = false);
    /// Runs `task` on the thread of its own (one task after the other), unless
    /// the threads are stopped.
    void RunAside(std::function<void()> task);

    /// Waits until every queued check and task is done.
    void WaitIdle();
    /// Stops both threads; queued checks and tasks are dropped.
    void Stop();

  private:
    void CheckLoop();
    void AsideLoop();

    Check check;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    struct stQueued {
        std::string strUri;
        bool bAgain;
    };
    std::deque<stQueued> queue;
    std::deque<std::function<void()>> tasks;
    bool bChecking = false;
    bool bRunningTask = false;
    bool bStop = false;
    std::thread checker;
    std::thread asideWorker;
};

// The checking thread and the thread of the tasks set aside.
#include "lsp/checkscheduler.h"

#include "util/platform/workerthread.h"

CheckScheduler::CheckScheduler(Check checkOfUri) : check(std::move(checkOfUri)) {
    checker = std::thread([this]() {
        BlockSignalsInThisThread();
        CheckLoop();
    });
    asideWorker = std::thread([this]() {
        BlockSignalsInThisThread();
        AsideLoop();
    });
}

CheckScheduler::~CheckScheduler() {
    Stop();
}

void CheckScheduler::Queue(const std::string& strUri, bool bAgain) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (bStop) return;
        // Queueing a URI first with false and then with true leaves one entry with true. A check
        // already running has left the queue, so a change made meanwhile gets an entry of its own.
        for (stQueued& queued : queue) {
            if (queued.strUri != strUri) continue;
            queued.bAgain = queued.bAgain || bAgain;
            return;
        }
        queue.push_back(stQueued{strUri, bAgain});
    }
    wake.notify_all();
}

void CheckScheduler::CheckLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (queue.empty()) idle.notify_all();
        wake.wait(lock, [this]() { return bStop || !queue.empty(); });
        if (bStop) break;
        const stQueued queued = queue.front();
        queue.pop_front();
        // Checking until what the check found is published: a wait for the
        // checks ends after their publishing.
        bChecking = true;
        // The check runs unlocked, so Queue does not block meanwhile. bChecking was set under the
        // same lock that emptied the queue, so WaitIdle cannot mistake the gap for idleness.
        lock.unlock();
        check(queued.strUri, queued.bAgain);
        lock.lock();
        bChecking = false;
    }
    idle.notify_all();
}

void CheckScheduler::RunAside(std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (bStop) return;
        tasks.push_back(std::move(task));
    }
    wake.notify_all();
}

void CheckScheduler::AsideLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this]() { return bStop || !tasks.empty(); });
        if (bStop) break;
        std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        bRunningTask = true;
        lock.unlock();
        task();
        lock.lock();
        bRunningTask = false;
        if (tasks.empty()) idle.notify_all();
    }
    idle.notify_all();
}

// Also returns once the threads are stopped. Called from a check or a task, it would wait for its
// own caller.
void CheckScheduler::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this]() {
        return bStop || (queue.empty() && !bChecking && tasks.empty() && !bRunningTask);
    });
}

void CheckScheduler::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // A later call, such as the destructor's after an explicit Stop, finds the checker joined
        // and returns.
        if (bStop && !checker.joinable()) return;
        bStop = true;
        queue.clear();
        tasks.clear();
    }
    wake.notify_all();
    // A check or task under way is finished, not broken off. Neither may call Stop itself, since a
    // thread cannot join itself.
    if (checker.joinable()) checker.join();
    if (asideWorker.joinable()) asideWorker.join();
}

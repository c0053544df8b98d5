// A few worker threads that work on jobs in the background and hand them back
// in the order they were given, so that what comes of them is used in that
// order whatever thread finished first. Where no thread can start (a build
// without threads), each job is worked on as it is given.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "util/platform/workerthread.h"

template <class Job>
class OrderedPool {
  public:
    /// Runs `jobWork` on every job given, on up to `nMostWorkers` threads,
    /// started as jobs wait for them. The jobs given and not taken back are
    /// held to `nMostJobs` and, but for one, to `nMostWeight`: past that,
    /// `Take` waits.
    OrderedPool(std::size_t nMostWorkers, std::size_t nMostJobs, std::size_t nMostWeight,
                std::function<void(Job&)> jobWork)
        : nWorkers(nMostWorkers),
          nMaxJobs(std::max<std::size_t>(nMostJobs, 1)),
          nMaxWeight(nMostWeight),
          work(std::move(jobWork)),
          bNoThreads(nMostWorkers == 0) {}
    ~OrderedPool() { Stop(); }
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    /// The worker threads worth starting on this machine, at most `nMost`:
    /// the others are left to the threads that feed and drain the pool.
    static std::size_t WorkersFor(std::size_t nMost) {
        const std::size_t nCores = std::thread::hardware_concurrency();
        return std::min(nMost, nCores > 3 ? nCores - 2 : std::size_t{1});
    }

    /// A job to fill: one taken back before, or a new one.
    std::unique_ptr<Job> Fresh() {
        if (spare.empty()) return std::make_unique<Job>();
        std::unique_ptr<Job> pJob = std::move(spare.back());
        spare.pop_back();
        return pJob;
    }
    /// Keeps a job that was taken back, to be filled again.
    void Keep(std::unique_ptr<Job> pJob) { spare.push_back(std::move(pJob)); }

    /// Gives a job to the workers; `nWeight` counts until it is taken back.
    void Give(std::unique_ptr<Job> pJob, std::size_t nWeight) {
        if (threads.empty() && !bNoThreads) StartThread();
        if (threads.empty()) {
            // Without threads the job is done at once, on this one.
            work(*pJob);
            entries.push_back(stEntry{std::move(pJob), nWeight, true, nullptr});
            ++nStarted;
            nWeightGiven += nWeight;
            return;
        }
        bool bMoreThreads = false;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            entries.push_back(stEntry{std::move(pJob), nWeight, false, nullptr});
            nWeightGiven += nWeight;
            // More jobs waiting than threads waiting for them ask for one more.
            bMoreThreads = entries.size() - nStarted > nIdle;
        }
        if (bMoreThreads && threads.size() < nWorkers) StartThread();
        workChanged.notify_one();
    }

    /// The oldest job given and not taken back, once it is worked on: at
    /// once if it is, or after waiting for it when `bWait` is set or the jobs
    /// given are over their bounds, working meanwhile on jobs that no worker
    /// has started; null when it is not to be waited for or there is none.
    /// Throws what the work on the job threw.
    std::unique_ptr<Job> Take(bool bWait) {
        std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
        if (!threads.empty()) lock.lock();
        if (entries.empty()) return nullptr;
        const bool bOver =
            entries.size() > nMaxJobs || (entries.size() > 1 && nWeightGiven > nMaxWeight);
        if (!entries.front().bDone) {
            if (!bWait && !bOver) return nullptr;
            // Rather than wait idle, this thread works on a job no worker
            // has started.
            while (!entries.front().bDone) {
                if (nStarted < entries.size()) {
                    WorkOnNext(lock);
                } else {
                    doneChanged.wait(lock, [this] { return entries.front().bDone; });
                }
            }
        }
        stEntry entry = std::move(entries.front());
        entries.pop_front();
        --nStarted;
        nWeightGiven -= entry.nWeight;
        if (entry.error) std::rethrow_exception(entry.error);
        return std::move(entry.pJob);
    }

  private:
    struct stEntry {
        std::unique_ptr<Job> pJob;
        std::size_t nWeight;
        bool bDone;
        std::exception_ptr error;
    };

    void StartThread() {
        try {
            threads.emplace_back(&OrderedPool::Work, this);
        } catch (const std::system_error&) {
            // The threads there are do the work; with none, it is done inline.
            if (threads.empty()) bNoThreads = true;
        }
    }

    void Work() {
        BlockSignalsInThisThread();
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            ++nIdle;
            workChanged.wait(lock, [this] { return bStopping || nStarted < entries.size(); });
            --nIdle;
            if (bStopping) return;
            WorkOnNext(lock);
        }
    }

    // Works on the oldest job not started, with `lock` held on the call and
    // on the return but not during the work.
    void WorkOnNext(std::unique_lock<std::mutex>& lock) {
        // Elements of a deque stay where they are while others come and go.
        stEntry& entry = entries[nStarted++];
        lock.unlock();
        std::exception_ptr error;
        try {
            work(*entry.pJob);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        entry.bDone = true;
        entry.error = error;
        doneChanged.notify_one();
    }

    void Stop() {
        {
            std::unique_lock<std::mutex> lock(mutex);
            bStopping = true;
        }
        workChanged.notify_all();
        for (std::thread& thread : threads) thread.join();
        threads.clear();
    }

    const std::size_t nWorkers;
    const std::size_t nMaxJobs;
    const std::size_t nMaxWeight;
    const std::function<void(Job&)> work;
    std::vector<std::unique_ptr<Job>> spare;

    std::mutex mutex;
    std::condition_variable workChanged;
    std::condition_variable doneChanged;
    /// Given and not taken back, oldest first; the first `nStarted` are
    /// being worked on or done.
    std::deque<stEntry> entries;
    std::size_t nStarted = 0;
    std::size_t nWeightGiven = 0;
    std::size_t nIdle = 0;
    bool bStopping = false;
    bool bNoThreads;
    std::vector<std::thread> threads;
};

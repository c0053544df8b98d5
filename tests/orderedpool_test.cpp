// The worker pool that hands jobs back in the order they were given.
#include "util/orderedpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The test sets nNumber before giving the job; the work fills in the result and, where it matters,
// the thread it ran on.
struct Job {
    int nNumber = 0;
    int nResult = 0;
    std::thread::id worker;
};

// A gate that jobs wait at until it is opened, or a while has passed: a
// broken pool then fails the test instead of hanging it.
class Gate {
  public:
    void Open() {
        {
            // The flag changes under the mutex, so a waiter cannot miss the opening between
            // testing the flag and going to sleep.
            const std::lock_guard<std::mutex> lock(mutex);
            bOpen = true;
        }
        changed.notify_all();
    }
    bool WaitOpen() {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate lets a late caller through an already open gate and ignores spurious
        // wake-ups. After ten seconds the result is false, which the tests expect against.
        return changed.wait_for(lock, 10s, [this] { return bOpen; });
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    bool bOpen = false;
};

// The job comes from the pool's own Fresh, so it may be a kept one; only its number is set anew.
std::unique_ptr<Job> NumberedJob(OrderedPool<Job>& pool, int nNumber) {
    std::unique_ptr<Job> pJob = pool.Fresh();
    pJob->nNumber = nNumber;
    return pJob;
}

TEST(OrderedPool, HandsJobsBackInTheOrderGivenWhateverFinishesFirst) {
    // The first job finishes only after all the others have.
    constexpr int kJobs = 12;
    std::atomic<int> nFinished{0};
    Gate othersDone;
    // The gate and the counter are declared before the pool, so they outlive its workers. The
    // bounds of 100 jobs and weight 1 << 20 lie far above the twelve jobs of weight 1 and play no
    // part here.
    OrderedPool<Job> pool(4, 100, 1 << 20, [&](Job& job) {
        if (job.nNumber == 0) {
            EXPECT_TRUE(othersDone.WaitOpen());
        }
        job.nResult = job.nNumber * 10;
        // The atomic increment returns each value once, so exactly one job sees 11 and opens the
        // gate for job 0.
        if (job.nNumber != 0 && ++nFinished == kJobs - 1) othersDone.Open();
    });
    for (int n = 0; n < kJobs; ++n) pool.Give(NumberedJob(pool, n), 1);
    std::vector<int> results;
    // Take(true) returns null once no job is left, which ends the loop.
    while (std::unique_ptr<Job> pJob = pool.Take(true)) {
        results.push_back(pJob->nResult);
        pool.Keep(std::move(pJob));
    }
    std::vector<int> expected;
    for (int n = 0; n < kJobs; ++n) expected.push_back(n * 10);
    EXPECT_EQ(results, expected);
    EXPECT_EQ(pool.Take(true), nullptr);
}

TEST(OrderedPool, TakeWaitsOnlyWhenAskedOrOverItsBounds) {
    for (const bool bOverJobs : {false, true}) {
        Gate release;
        // Two jobs at most, or weight 10 at most: the third job, or a second
        // one of weight 20, is over the bounds.
        OrderedPool<Job> pool(2, 2, 10, [&](Job& job) {
            if (job.nNumber == 0) {
                EXPECT_TRUE(release.WaitOpen());
            }
            job.nResult = 1;
        });
        pool.Give(NumberedJob(pool, 0), 1);
        EXPECT_EQ(pool.Take(false), nullptr) << "the first job is not done and nothing waits";
        // The delay makes it likely that Take(false) below is already waiting when job 0 is let
        // go.
        std::thread opener([&release] {
            std::this_thread::sleep_for(100ms);
            release.Open();
        });
        // Either bound is passed alone: three jobs against two, with weight 3 of 10, or two jobs
        // of weight 1 + 20 = 21 against 10.
        if (bOverJobs) {
            pool.Give(NumberedJob(pool, 1), 1);
            pool.Give(NumberedJob(pool, 2), 1);
        } else {
            pool.Give(NumberedJob(pool, 1), 20);
        }
        const std::unique_ptr<Job> pFirst = pool.Take(false);
        ASSERT_NE(pFirst, nullptr) << "over its bounds, the pool waits for the oldest job";
        EXPECT_EQ(pFirst->nNumber, 0);
        EXPECT_EQ(pFirst->nResult, 1);
        opener.join();
        while (pool.Take(true) != nullptr) {
        }
    }
}

TEST(OrderedPool, TheTakingThreadWorksOnJobsNoWorkerStarted) {
    // The one worker waits in job 0 for job 1, which only the thread that
    // takes the jobs back is left to work on.
    Gate firstStarted;
    Gate secondDone;
    OrderedPool<Job> pool(1, 8, 1 << 20, [&](Job& job) {
        job.worker = std::this_thread::get_id();
        if (job.nNumber == 0) {
            firstStarted.Open();
            EXPECT_TRUE(secondDone.WaitOpen());
        } else {
            secondDone.Open();
        }
    });
    pool.Give(NumberedJob(pool, 0), 1);
    // Job 0 must be in the worker's hands before this thread calls Take, or this thread could pick
    // it up itself and wait in vain for job 1.
    ASSERT_TRUE(firstStarted.WaitOpen());
    pool.Give(NumberedJob(pool, 1), 1);
    // While it waits for job 0, this call works on job 1, and that releases the worker. Job 0 is
    // still returned first.
    const std::unique_ptr<Job> pFirst = pool.Take(true);
    const std::unique_ptr<Job> pSecond = pool.Take(true);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pFirst->nNumber, 0);
    EXPECT_NE(pFirst->worker, std::this_thread::get_id());
    EXPECT_EQ(pSecond->worker, std::this_thread::get_id());
}

TEST(OrderedPool, WithoutWorkersTheJobIsDoneAsItIsGiven) {
    OrderedPool<Job> pool(0, 4, 1 << 20, [](Job& job) {
        job.nResult = job.nNumber + 1;
        job.worker = std::this_thread::get_id();
    });
    pool.Give(NumberedJob(pool, 5), 1);
    // Take need not wait, since Give has already run the work on this thread.
    const std::unique_ptr<Job> pJob = pool.Take(false);
    ASSERT_NE(pJob, nullptr);
    EXPECT_EQ(pJob->nResult, 6);
    EXPECT_EQ(pJob->worker, std::this_thread::get_id());
}

TEST(OrderedPool, WhatTheWorkThrowsComesBackFromTake) {
    for (const std::size_t nWorkers : {0, 3}) {
        OrderedPool<Job> pool(nWorkers, 8, 1 << 20, [](Job& job) {
            if (job.nNumber == 1) throw std::runtime_error("job 1 failed");
            job.nResult = 1;
        });
        if (nWorkers == 0) {
            // Without workers the work runs inside Give, so the exception leaves from there.
            EXPECT_THROW(pool.Give(NumberedJob(pool, 1), 1), std::runtime_error);
            continue;
        }
        for (int n = 0; n < 3; ++n) pool.Give(NumberedJob(pool, n), 1);
        EXPECT_EQ(pool.Take(true)->nResult, 1);
        // With workers the exception is held until job 1's turn: job 0 comes back first, and job 2
        // after it.
        EXPECT_THROW(pool.Take(true), std::runtime_error);
        EXPECT_EQ(pool.Take(true)->nResult, 1) << "the jobs after a failed one still come back";
    }
}

TEST(OrderedPool, JobsAreReused) {
    OrderedPool<Job> pool(1, 4, 1 << 20, [](Job&) {});
    pool.Give(NumberedJob(pool, 0), 1);
    std::unique_ptr<Job> pJob = pool.Take(true);
    Job* const pFirst = pJob.get();
    pool.Keep(std::move(pJob));
    // The same address shows that Fresh hands out the kept job again rather than allocating a new
    // one.
    EXPECT_EQ(pool.Fresh().get(), pFirst);
}

}  // namespace

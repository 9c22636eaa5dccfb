// The worker pool: every task once, never more threads than asked, progress
// polls on the caller's thread, several callers at once, and a task's
// exception brought back to its caller.
#include "platform/threads/threadpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ThreadPool, RunsEveryTaskOnceWithinTheThreadLimit)
{
    CThreadPool pool(6);
    EXPECT_EQ(pool.GetThreadCount(), 6);
    for (int nLimit : {1, 2, 4, 6, 9}) {
        std::vector<std::atomic<int>> runs(40);
        std::atomic<int> nRunning{0};
        std::atomic<int> nMost{0};
        pool.Run(static_cast<int>(runs.size()), nLimit, [&](int nTask) {
            const int nNow = ++nRunning;
            int nSeen = nMost.load();
            // Raises nMost to nNow without a lock. A failed exchange reloads nSeen, so the loop
            // ends once this task's count is stored or another task has recorded one at least as
            // high.
            while (nNow > nSeen && !nMost.compare_exchange_weak(nSeen, nNow)) {
            }
            // The pause makes tasks overlap; without it they could finish so quickly that a broken
            // limit would go unnoticed.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            ++runs[static_cast<std::size_t>(nTask)];
            --nRunning;
        });
        for (const auto& n : runs)
            ASSERT_EQ(n.load(), 1) << nLimit;
        // With a limit of 9 the bound is still 6, the size of the pool.
        EXPECT_LE(nMost.load(), std::min(nLimit, 6)) << nLimit;
        EXPECT_EQ(nRunning.load(), 0);
    }
}

TEST(ThreadPool, PollsOnTheCallersThreadUntilTheLastTaskEnds)
{
    CThreadPool pool(4);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> nDone{0};
    int nPolls = 0;
    bool bElsewhere = false;
    // Starts at -1, a value nDone can't take, so a missing poll can't pass for a count.
    int nSeenAtLastPoll = -1;
    pool.Run(
        12, 4,
        [&](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++nDone;
        },
        [&] {
            // These are plain variables, not atomics, because the poll is expected to run on the
            // thread that reads them after Run returns.
            ++nPolls;
            bElsewhere = bElsewhere || std::this_thread::get_id() != caller;
            nSeenAtLastPoll = nDone.load();
        });
    EXPECT_FALSE(bElsewhere);
    EXPECT_GE(nPolls, 1);
    EXPECT_EQ(nSeenAtLastPoll, 12); // the last poll sees every task done
}

TEST(ThreadPool, SeveralCallersShareThePool)
{
    CThreadPool pool(3);
    std::vector<std::atomic<int>> sums(4);
    std::vector<std::thread> callers;
    // i is captured by value because the loop changes it while earlier callers are still running;
    // sums is shared by reference, one element per caller.
    for (std::size_t i = 0; i < sums.size(); ++i)
        callers.emplace_back([&, i] { pool.Run(100, 3, [&](int nTask) { sums[i] += nTask; }); });
    for (std::thread& caller : callers)
        caller.join();
    for (const auto& n : sums)
        EXPECT_EQ(n.load(), 4950);
}

TEST(ThreadPool, AnExceptionStopsTheRestAndReachesTheCaller)
{
    CThreadPool pool(2);
    std::atomic<int> nStarted{0};
    EXPECT_THROW(pool.Run(1000, 2,
                          [&](int nTask) {
                              ++nStarted;
                              if (nTask == 3)
                                  throw std::runtime_error("task 3");
                              // Slows the other tasks: 1000 of them on two threads need at least
                              // 50 ms, which leaves time for the exception from task 3 to stop the
                              // rest.
                              std::this_thread::sleep_for(std::chrono::microseconds(100));
                          }),
                 std::runtime_error);
    EXPECT_LT(nStarted.load(), 1000);
    // The pool still works afterwards.
    std::atomic<int> nRan{0};
    pool.Run(10, 2, [&](int) { ++nRan; });
    EXPECT_EQ(nRan.load(), 10);
}

TEST(ThreadPool, APollThatThrowsStopsTheRestAndWaitsForTheRunningTasks)
{
    CThreadPool pool(4);
    // The tasks hold references to these locals, so Run must not throw before the running tasks
    // end.
    std::atomic<int> nRunning{0};
    std::atomic<int> nStarted{0};
    EXPECT_THROW(pool.Run(
                     500, 4,
                     [&](int) {
                         ++nRunning;
                         ++nStarted;
                         std::this_thread::sleep_for(std::chrono::microseconds(500));
                         --nRunning;
                     },
                     [] { throw std::runtime_error("progress"); }),
                 std::runtime_error);
    EXPECT_EQ(nRunning.load(), 0); // nothing still runs on the caller's job
    // All 500 tasks, four at a time, would sleep for at least 62.5 ms, so a first poll that throws
    // early leaves many unstarted.
    EXPECT_LT(nStarted.load(), 500);
}

TEST(ThreadPool, TheProcessPoolHasAThreadPerUsableCore)
{
    EXPECT_EQ(CThreadPool::GetProcessPool().GetThreadCount(), CThreadPool::CountUsableCores());
    EXPECT_GE(CThreadPool::CountUsableCores(), 1);
}

} // namespace

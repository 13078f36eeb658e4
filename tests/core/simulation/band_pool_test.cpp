/*
 * Tests BandPool, which runs n indexed tasks on its worker threads and calls the tick callback on
 * the calling thread. Each task runs exactly once, and the worker number passed in stays within 0
 * to threads-1. setThreads may change the count between runs, and 0 means machineThreads(). An
 * exception from a task comes out of run on the caller and leaves the pool usable.
 */
#include "core/simulation/band_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kentra;

TEST(BandPool, EveryTaskRunsOnceAndTicksStayOnTheCaller) {
    BandPool pool(1);
    const std::thread::id caller = std::this_thread::get_id();
    // Resizing between runs, up and down, starts and stops workers cleanly.
    for (int threads : {1, 3, 2, 4, 1}) {
        SCOPED_TRACE(threads);
        pool.setThreads(threads);
        ASSERT_EQ(pool.threads(), threads);
        for (int n : {0, 1, 7, 200}) {
            // One atomic counter per task, since tasks run at the same time. n = 0 checks an empty
            // run.
            std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
            std::atomic<bool> badWorker{false};
            bool tickOffCaller = false;
            pool.run(
                n,
                [&](int i, int worker) {
                    runs[size_t(i)].fetch_add(1);
                    // The worker index the pool passes must lie inside the current thread count.
                    if (worker < 0 || worker >= threads) badWorker = true;
                },
                [&] { tickOffCaller = tickOffCaller || std::this_thread::get_id() != caller; });
            for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
            EXPECT_FALSE(badWorker.load());
            EXPECT_FALSE(tickOffCaller);
        }
    }
    EXPECT_GE(BandPool::machineThreads(), 1);
    // Zero asks for as many threads as the machine reports.
    pool.setThreads(0);
    EXPECT_EQ(pool.threads(), BandPool::machineThreads());
}

TEST(BandPool, AFailingTaskFailsTheRunOnTheCaller) {
    BandPool pool(3);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.run(50,
                          [&](int i, int) {
                              ran.fetch_add(1);
                              if (i == 20) throw std::runtime_error("out of memory");
                          }),
                 std::runtime_error);
    // Tasks after the failing one may or may not have run, so only the upper bound of 50 is
    // checked.
    EXPECT_LE(ran.load(), 50);
    // The pool still works afterwards.
    std::atomic<int> after{0};
    pool.run(10, [&](int, int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 10);
}

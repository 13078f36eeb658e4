/*
 * Runs numbered tasks on the calling thread plus up to 63 workers. run publishes a Job under the
 * mutex and bumps generation_ to wake the workers. Each thread then claims indexes from the job's
 * atomic counter, and the caller waits until busy_ reaches zero before its stack Job goes away.
 * generation_ lets a worker tell a new job from the one it has finished, and quit_ ends the
 * workers.
 */
#include "core/simulation/band_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace kentra {

BandPool::BandPool(int threads) {
    setThreads(threads);
}

BandPool::~BandPool() {
    stopWorkers();
}

int BandPool::machineThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when unknown, which is taken as one thread.
    return n == 0 ? 1 : int(std::min(n, 64u));
}

void BandPool::setThreads(int n) {
    if (n <= 0) n = machineThreads();
    n = std::min(n, 64);
    if (n == threads()) return;
    stopWorkers();
    quit_ = false;
    // New workers wait for the next job, not for one that ran before they started.
    const uint64_t current = generation_;
    // Worker indexes start at 1 because the caller works as worker 0.
    for (int i = 1; i < n; ++i) workers_.emplace_back([this, i, current] { workerLoop(i, current); });
}

void BandPool::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // quit_ is set under the lock so a worker between its predicate check and its wait cannot
        // miss the wake.
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

void BandPool::workerLoop(int index, uint64_t seen) {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Spurious wakes and the generation the worker has already done do not start work.
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            job = job_;
        }
        std::exception_ptr error;
        try {
            for (int i; (i = job->next.fetch_add(1)) < job->n;) (*job->task)(i, index);
        } catch (...) {
            error = std::current_exception();
            // Other threads' fetch_add then returns at least n, so they take no further tasks.
            job->next.store(job->n); // the others stop taking tasks
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (error && !job->error) job->error = error;
            // Each worker decrements once per job, and the last one wakes the caller.
            if (--busy_ == 0) done_.notify_all();
        }
    }
}

void BandPool::run(int n, const Task& task, const std::function<void()>& tick) {
    if (n <= 0) return;
    // Without workers, or with a single task, everything runs inline and no job is published.
    if (workers_.empty() || n == 1) {
        for (int i = 0; i < n; ++i) {
            task(i, 0);
            if (tick) tick();
        }
        return;
    }
    Job job;
    job.task = &task;
    job.n = n;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        // busy_ counts every worker, even those that find no index left, so the stack Job stays
        // alive until all have let go of it.
        busy_ = int(workers_.size());
        ++generation_;
    }
    wake_.notify_all();
    std::exception_ptr error;
    try {
        for (int i; (i = job.next.fetch_add(1)) < n;) {
            task(i, 0);
            if (tick) tick();
        }
    } catch (...) {
        error = std::current_exception();
        job.next.store(n);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    while (busy_ > 0) {
        if (!tick) {
            done_.wait(lock, [&] { return busy_ == 0; });
            break;
        }
        // Waiting in 20 ms slices lets tick run while the others work, and the lock is released
        // around tick so workers can report.
        done_.wait_for(lock, std::chrono::milliseconds(20));
        lock.unlock();
        tick();
        lock.lock();
    }
    // job_ is cleared before the stack Job it points to goes out of scope.
    job_ = nullptr;
    // The caller's own exception wins over one stored by a worker.
    if (!error) error = job.error;
    lock.unlock();
    // A task that failed (out of memory) fails the whole run, on the caller's thread.
    if (error) std::rethrow_exception(error);
}

} // namespace kentra

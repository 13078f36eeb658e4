#pragma once
// A few worker threads that share out numbered tasks (row bands of a picture). The calling
// thread works too and is the only one that runs the tick, so progress callbacks never run on a
// worker.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kentra {

class BandPool {
public:
    // threads counts the calling thread; 0 follows the machine.
    explicit BandPool(int threads = 1);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    static int machineThreads();
    // Starts or stops workers so that threads() == n (0: the machine's count). Not during run().
    void setThreads(int n);
    int threads() const { return int(workers_.size()) + 1; }

    using Task = std::function<void(int task, int worker)>;
    // Runs task(i, worker) for i = 0 .. n - 1, worker in 0 .. threads() - 1 naming the thread
    // (for its own scratch). tick runs on the caller after each of its tasks and every few
    // milliseconds while it waits for the others. Returns when every task has returned.
    void run(int n, const Task& task, const std::function<void()>& tick = {});

private:
    struct Job {
        const Task* task = nullptr;
        int n = 0;
        std::atomic<int> next{0};
        std::exception_ptr error; // under the pool's mutex
    };
    void workerLoop(int index, uint64_t seen);
    void stopWorkers();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Job* job_ = nullptr;
    uint64_t generation_ = 0;
    int busy_ = 0;
    bool quit_ = false;
};

} // namespace kentra

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

/// A few threads kept waiting for work that splits into independent items (read-only queries over
/// shared data, each writing only its own result). `For` hands the items out in chunks to the threads
/// and the calling thread alike and returns once every item is done. Idle threads sleep.
class WorkerPool {
public:
    /// `threads` besides the caller's (0 runs everything on the caller).
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Threads that work on a `For`, the caller's included.
    int threadCount() const { return static_cast<int>(m_threads.size()) + 1; }

    /// Runs body(i) once for every i in [0, n), `chunk` items at a time. `body` must not throw and must
    /// not call `For` again. Items may run in any order and at the same time.
    void For(int n, int chunk, const std::function<void(int)>& body);

    /// Which of a pool's threads runs this: 1 to `threads` for its own, 0 for any other thread (the
    /// caller of `For` among them). Lets items keep scratch per thread.
    static int ThreadIndex();

    /// Extra threads worth starting on this machine for such work: one less than its cores, at most 7.
    static int SuggestedThreads();

private:
    void Work();
    void RunChunks();

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::uint64_t m_generation = 0;  ///< bumped for each For
    int m_busy = 0;                  ///< threads still on the current For
    bool m_stop = false;
    // The current For.
    const std::function<void(int)>* m_body = nullptr;
    int m_count = 0, m_chunk = 1;
    std::atomic<int> m_next{0};
};

}  // namespace eng

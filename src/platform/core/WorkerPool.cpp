/*
 * Spreads a loop over waiting threads and the calling one. For publishes the job under the mutex
 * and wakes the workers, then everyone claims chunks from a shared counter until it passes the
 * item count. The caller returns only after each worker has reported back.
 */
#include "platform/core/WorkerPool.h"

#include <algorithm>

namespace eng {

namespace {
thread_local int t_threadIndex = 0;
}

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this, i] {
            t_threadIndex = i + 1;
            Work();
        });
}

int WorkerPool::ThreadIndex() {
    return t_threadIndex;
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

int WorkerPool::SuggestedThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, 7);
}

void WorkerPool::RunChunks() {
    for (;;) {
        // The atomic add hands each chunk to one thread: 10 items in chunks of 4 are claimed as
        // 0-3, 4-7 and 8-9.
        const int begin = m_next.fetch_add(m_chunk, std::memory_order_relaxed);
        if (begin >= m_count) return;
        const int end = std::min(m_count, begin + m_chunk);
        for (int i = begin; i < end; ++i) (*m_body)(i);
    }
}

void WorkerPool::For(int n, int chunk, const std::function<void(int)>& body) {
    if (n <= 0) return;
    if (m_threads.empty() || n <= chunk) {
        for (int i = 0; i < n; ++i) body(i);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_body = &body;
        m_count = n;
        m_chunk = std::max(1, chunk);
        m_next.store(0, std::memory_order_relaxed);
        // Counts every worker, even one that wakes too late to get an item, so none can still be
        // using body once For returns.
        m_busy = static_cast<int>(m_threads.size());
        ++m_generation;
    }
    m_wake.notify_all();
    RunChunks();
    // Every thread leaves the For through the lock, so what it wrote is seen here afterwards.
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_body = nullptr;
}

void WorkerPool::Work() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Comparing generations catches a job published before this thread began waiting, and
            // ignores spurious wake-ups.
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop) return;
            seen = m_generation;
        }
        RunChunks();
        {
            std::lock_guard lock(m_mutex);
            if (--m_busy == 0) m_done.notify_one();
        }
    }
}

}  // namespace eng

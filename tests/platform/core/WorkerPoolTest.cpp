// The worker pool runs every item of a For exactly once, whatever the number of threads and the chunk
// size, and returns only when all are done (what the items wrote is there to read).

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/core/WorkerPool.h"

namespace {

TEST(WorkerPoolTest, EveryItemRunsOnceAndIsDoneOnReturn) {
    struct Case {
        int threads, items, chunk;
    };
    const Case cases[] = {{0, 100, 8}, {3, 1000, 8}, {3, 5, 8}, {3, 1, 1}, {7, 10007, 3}, {2, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.threads << " threads, " << c.items << " items, chunks of " << c.chunk);
        eng::WorkerPool pool(c.threads);
        EXPECT_EQ(pool.threadCount(), c.threads + 1);
        // Several Fors in a row on the same threads: each sees only its own items.
        for (int round = 1; round <= 3; ++round) {
            std::vector<int> hits(static_cast<std::size_t>(c.items), 0);
            std::atomic<int> calls{0};
            pool.For(c.items, c.chunk, [&](int i) {
                hits[static_cast<std::size_t>(i)] += round;
                calls.fetch_add(1, std::memory_order_relaxed);
            });
            EXPECT_EQ(calls.load(), c.items);
            for (int i = 0; i < c.items; ++i)
                ASSERT_EQ(hits[static_cast<std::size_t>(i)], round) << "item " << i;
        }
    }
}

}  // namespace

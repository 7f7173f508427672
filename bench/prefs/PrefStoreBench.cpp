// Cost of preference writes (each durable when the call returns, or grouped per frame) and reads, on a
// real file. RUBBLE_BENCH_DIR picks the folder (default: the system's temporary folder); note that on
// tmpfs a sync costs nothing.

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/PrefStore.h"

namespace fs = std::filesystem;

namespace {

// Times writes and lookups against a SQLite-backed preference store, in passes of `kOps` calls.
// Each benchmark builds its own `BenchStore`, so no case sees keys left by another, and the setup
// stays outside the timed loop. The cases share one list of keys from `Keys()` and end in
// `Report`, which turns the passes into per-call figures. Writes run either one by one or grouped
// between `BeginFrameBatch` and `CommitFrameBatch`; the read cases differ in whether the keys were
// stored beforehand.
constexpr int kOps = 10000;

// A fresh store file in its own folder, removed afterwards.
class BenchStore {
public:
    explicit BenchStore(const char* vfs = "") {
        const char* base = std::getenv("RUBBLE_BENCH_DIR");
        // `mkdtemp` replaces the six X's in place, so `pattern` must be a writable string and
        // holds the real folder name only after the call.
        std::string pattern = ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "rubble-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        m_dir = pattern;
        eng::PrefStoreOptions options;
        options.vfs = vfs;
        m_store = std::make_unique<eng::PrefStore>((m_dir / "prefs.sqlite3").string(), options);
        // Stops the run rather than report timings for a store that isn't backed by the file.
        if (!m_store->IsPersistent()) std::abort();
    }
    ~BenchStore() {
        // The store must let go of its database before the folder holding it is deleted.
        m_store.reset();
        fs::remove_all(m_dir);
    }
    eng::PrefStore& Store() { return *m_store; }

private:
    fs::path m_dir;
    std::unique_ptr<eng::PrefStore> m_store;
};

const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        // The 10,000 entries cover just 500 distinct keys, 20 times each: index 0, 500 and 1000
        // all give "key0".
        for (int i = 0; i < kOps; ++i) k.push_back("key" + std::to_string(i % 500));  // rewrites, like settings
        return k;
    }();
    return keys;
}

// Items per second and wall-clock time per operation (benchmarks run on real time).
void Report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kOps);
    // A rate is count divided by time, and the invert flag flips it to seconds per call: 3 passes
    // are 30,000 calls, and over 0.6 s that gives 20 microseconds.
    state.counters["per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kOps,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void WritesEachDurable(benchmark::State& state, const char* vfs) {
    BenchStore bench(vfs);
    for (auto _ : state) {
        for (int i = 0; i < kOps; ++i) benchmark::DoNotOptimize(bench.Store().SetInt(Keys()[i], i));
    }
    Report(state);
}

void BM_Write10kDurableWal(benchmark::State& state) { WritesEachDurable(state, ""); }
// `unix-none` is SQLite's file layer without locking; it has no shared memory, which WAL needs
// outside exclusive locking mode.
void BM_Write10kDurableRollbackFull(benchmark::State& state) { WritesEachDurable(state, "unix-none"); }

// 10,000 writes spread over frames of `range(0)` writes, one transaction per frame.
void BM_Write10kFrameBatched(benchmark::State& state) {
    BenchStore bench;
    const int perFrame = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // `perFrame` must be positive or the loop never advances. With 100 a pass makes 100
        // commits, with 1 it makes 10,000.
        for (int i = 0; i < kOps; i += perFrame) {
            bench.Store().BeginFrameBatch();
            // The second bound keeps a last, partly filled frame inside the key list.
            for (int j = i; j < i + perFrame && j < kOps; ++j) bench.Store().SetInt(Keys()[j], j);
            bench.Store().CommitFrameBatch();
        }
    }
    Report(state);
}

void BM_Read10kInt(benchmark::State& state) {
    BenchStore bench;
    // The first 500 entries are the distinct keys, so every timed read finds a stored value.
    for (int i = 0; i < 500; ++i) bench.Store().SetInt(Keys()[i], i);
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < kOps; ++i) sum += bench.Store().GetInt(Keys()[i]);
        benchmark::DoNotOptimize(sum);
    }
    Report(state);
}

void BM_Read10kString(benchmark::State& state) {
    BenchStore bench;
    for (int i = 0; i < 500; ++i) bench.Store().SetString(Keys()[i], std::string(40, 'a'));
    for (auto _ : state) {
        size_t total = 0;
        for (int i = 0; i < kOps; ++i) total += bench.Store().GetString(Keys()[i]).size();
        benchmark::DoNotOptimize(total);
    }
    Report(state);
}

void BM_Read10kMissing(benchmark::State& state) {
    BenchStore bench;
    // Nothing was written to this store, so each lookup takes the not-found path.
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < kOps; ++i) sum += bench.Store().HasKey(Keys()[i]);
        benchmark::DoNotOptimize(sum);
    }
    Report(state);
}

BENCHMARK(BM_Write10kDurableWal)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
// One pass already makes 10,000 separate writes, so the count is fixed instead of repeating until
// a minimum time is reached.
BENCHMARK(BM_Write10kDurableRollbackFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Write10kFrameBatched)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read10kInt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read10kString)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read10kMissing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);  // the rollback-journal store announces itself at info
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

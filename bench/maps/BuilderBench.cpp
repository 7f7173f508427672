// Saving and loading a 5,000-box slot: the first step of the save and load routines, which runs in
// one frame. Times the step and reports the peak heap it takes beyond what was live before it (a
// counting allocator). The last line is "builder: save <ms> ms, load <ms> ms, peak <MB> / <MB> MB"
// against a frame of 34 ms at game speed 1.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <stdlib.h>

#include "destruction/RegisterDestructionComponents.h"
#include "maps/Builder.h"
#include "maps/RegisterBuilderComponents.h"
#include "platform/audio/AudioComponents.h"
#include "platform/content/ContentStore.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/Text.h"
#include "settings/RegisterSettingsComponents.h"

namespace {

std::atomic<long long> g_live{0}, g_peak{0};

void Note(long long delta) {
    const long long now = g_live.fetch_add(delta) + delta;
    long long p = g_peak.load();
    while (now > p && !g_peak.compare_exchange_weak(p, now)) {
    }
}

}  // namespace

// Every allocation carries its size in front, so frees can be counted too.
void* operator new(std::size_t n) {
    auto* p = static_cast<std::size_t*>(std::malloc(n + sizeof(std::max_align_t)));
    if (!p) throw std::bad_alloc();
    *p = n;
    Note(static_cast<long long>(n));
    return reinterpret_cast<char*>(p) + sizeof(std::max_align_t);
}
void operator delete(void* q) noexcept {
    if (!q) return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - sizeof(std::max_align_t));
    Note(-static_cast<long long>(*p));
    std::free(p);
}
void operator delete(void* q, std::size_t) noexcept { operator delete(q); }

namespace {

constexpr int kBoxes = 5000;

// A store on disk, as the game's: every save is a durable write.
std::string TempStorePath() {
    std::string dir = (std::filesystem::temp_directory_path() / "rubble-builder-bench-XXXXXX").string();
    const char* made = mkdtemp(dir.data());
    return made ? std::string(made) + "/prefs.sqlite3" : std::string();
}

struct Bench {
    Bench() {
        eng::RegisterPhysicsComponents();
        eng::RegisterRenderComponents();
        eng::RegisterAudioComponents();
        eng::RegisterUiComponents();
        RegisterSettingsComponents();
        RegisterDestructionComponents();
        RegisterBuilderComponents();
        world.AddSystem<eng::PhysicsSystem>();
        world.SetService<eng::PrefStore>(&prefs);
        world.SetService<eng::ContentStore>(&content);
        content.AddRoot(RUBBLE_SOURCE_DIR "/assets");
        std::string error;
        if (!content.materials().LoadFile(content.Resolve("materials.json"), error)) std::fprintf(stderr, "%s\n", error.c_str());
        eng::Scene& s = world.scene();
        eng::GameObject* player = s.CreateObject("Player");
        b = player->AddComponent<Builder>();
        b->block = content.Template("builder/block");
        b->objCountT = s.CreateObject("Count")->AddComponent<eng::Text>();
        eng::GameObject* panel = s.CreateObject("Status Panel");
        b->loaderT = s.CreateObject("Status")->AddComponent<eng::Text>();
        b->loaderT->transform().SetParent(&panel->transform());
        for (const char* m : {"Stone", "Brick", "Concrete", "Metal", "Wood", "Glass", "Sand", "Red"})
            b->Mats.push_back(content.materials().Find(m));
        // A 25 x 25 block of boxes, eight layers high, in mixed materials.
        std::string pos, mat;
        for (int i = 0; i < kBoxes; ++i) {
            const int x = i % 25, z = (i / 25) % 25, y = i / 625;
            pos += std::to_string(2 * x) + "/" + std::to_string(2 * y + 1) + "/" + std::to_string(2 * z) + "/";
            mat += std::to_string(i % 8) + "/";
        }
        prefs.SetString("Map0", pos);
        prefs.SetString("Mat0", mat);
        world.Frame(1.0f / 60.0f);
    }
    ~Bench() {
        const std::string path = prefs.Path();
        if (path.empty()) return;
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
        std::remove(path.substr(0, path.rfind('/')).c_str());
    }
    eng::World world;
    eng::PrefStore prefs{TempStorePath()};
    eng::ContentStore content{world};
    Builder* b = nullptr;
};

struct Figures {
    double ms = 0.0;
    double peakMB = 0.0;
};
Figures g_save, g_load;

template <class F>
Figures Measure(F&& f) {
    const long long base = g_live.load();
    g_peak.store(base);
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), (g_peak.load() - base) / 1048576.0};
}

void BM_Load5000(benchmark::State& state) {
    Bench bench;
    Figures last;
    for (auto _ : state) {
        state.PauseTiming();
        bench.b->Clear();
        bench.world.Frame(1.0f / 60.0f);  // the removals take effect
        state.ResumeTiming();
        last = Measure([&] { bench.b->StartRoutine(bench.b->Load(0)); });
        state.SetIterationTime(last.ms / 1000.0);
    }
    state.counters["boxes"] = bench.world.scene().CountWithTag("Wall");
    state.counters["peak_MB"] = last.peakMB;
    g_load = last;
}

void BM_Save5000(benchmark::State& state) {
    Bench bench;
    bench.b->StartRoutine(bench.b->Load(0));
    bench.world.Frame(1.0f / 60.0f);
    Figures last;
    for (auto _ : state) {
        last = Measure([&] { bench.b->StartRoutine(bench.b->Save(1)); });
        state.SetIterationTime(last.ms / 1000.0);
    }
    // Same columns as the load case (the CSV output takes them from the first case).
    state.counters["boxes"] = bench.world.scene().CountWithTag("Wall");
    state.counters["bytes"] = static_cast<double>(bench.prefs.GetString("Map1").size() + bench.prefs.GetString("Mat1").size());
    state.counters["peak_MB"] = last.peakMB;
    g_save = last;
}

}  // namespace

BENCHMARK(BM_Save5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Load5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("builder: save %.2f ms, load %.2f ms, peak %.1f / %.1f MB, for %d boxes (frame budget 34 ms)\n", g_save.ms,
                g_load.ms, g_save.peakMB, g_load.peakMB, kBoxes);
    return 0;
}

// 1,000 live charges detonated together by the launcher's Boom on a demolition scene of 2,000 welded
// stone blocks (20 walls of 10 × 10 on the ground, debris budget 200, game speed 0.3, frames of 1/60 s
// of real time). Reported: the time of the frame in which Boom runs (Boom itself and the rest of that
// frame), the time of the following second of game time (and its slowest frame), and what the
// launcher's recount costs: every dying charge counts the objects tagged "Rocket", so 1,000
// detonations make 1,000 counts over up to 1,000 tagged objects. The last line is
// "boom: <frame ms> ms frame, <second ms> ms next second, recount <ms> ms (<share> % of the frame)".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "destruction/DebrisSetLoader.h"
#include "destruction/Destructer.h"
#include "destruction/RegisterDestructionComponents.h"
#include "explosives/RegisterExplosivesComponents.h"
#include "explosives/SLite.h"
#include "platform/audio/AudioComponents.h"
#include "platform/content/ContentStore.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/RegisterUiComponents.h"
#include "settings/RegisterSettingsComponents.h"
#include "settings/scenesettings.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kWalls = 20;
constexpr int kWide = 10;
constexpr int kHigh = 10;
constexpr int kCharges = 1000;
constexpr float kRealFrame = 1.0f / 60.0f;

struct Figures {
    double boomCall = 0, boomFrame = 0, nextSecond = 0, slowestFrame = 0, recount = 0;
    int bodiesAfter = 0, brokenBlocks = 0, charges = 0;
};

Figures RunOnce() {
    eng::World world;
    eng::PrefStore prefs("");
    eng::ContentStore content(world);
    world.AddSystem<eng::PhysicsSystem>();
    world.SetService<eng::PrefStore>(&prefs);
    world.SetService<eng::ContentStore>(&content);
    world.random.Seed(2024);
    scenesettings::ResetClassSettings();
    SLite::SL.Reset();
    prefs.SetInt("type", 0);  // contact damage on, debris level 0
    content.AddRoot(RUBBLE_SOURCE_DIR "/assets");
    content.AddRoot(RUBBLE_BINARY_DIR "/generated");
    std::string error;
    if (!content.materials().LoadFile(content.Resolve("materials.json"), error) ||
        DebrisSetLoader::LoadIndex(content, "debris/index.json", error) <= 0) {
        std::fprintf(stderr, "content: %s\n", error.c_str());
        std::exit(1);
    }
    eng::GameObject* block = content.Template("blocks/stone");
    eng::GameObject* charge = content.Template("weapons/charge_small");
    if (!block || !charge) {
        std::fprintf(stderr, "content: %s\n", content.lastError().c_str());
        std::exit(1);
    }

    // The scene: settings, ground, 20 walls of welded blocks (the bottom row grounded), the launcher.
    eng::Scene& s = world.scene();
    s.BeginBatch();
    s.CreateObject("Settings")->AddComponent<scenesettings>();
    eng::GameObject* ground = s.CreateObject("Ground");
    ground->SetTag("Finish");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<eng::BoxCollider>()->size = {400, 1, 400};
    s.EndBatch();
    std::vector<eng::Vec3> wallOrigins;
    for (int w = 0; w < kWalls; ++w) {
        const eng::Vec3 origin((w % 5) * 16.0f - 32.0f, 0.0f, (w / 5) * 16.0f - 24.0f);
        wallOrigins.push_back(origin);
        for (int y = 0; y < kHigh; ++y)
            for (int x = 0; x < kWide; ++x) {
                eng::GameObject* b =
                    world.Instantiate(*block, origin + eng::Vec3(x - kWide / 2.0f + 0.5f, y + 0.5f, 0.0f), eng::QuatIdentity());
                if (y == 0) b->GetComponent<Destructer>()->earthed = true;
            }
    }
    auto* launcher = s.CreateObject("Player")->AddComponent<SLite>();
    launcher->launchPrefab = charge;
    world.RunGameSeconds(1.0, kRealFrame);  // weld and settle

    // 50 charges on the front face of every wall, placed by aiming the launcher at them.
    for (int i = 0; i < kCharges; ++i) {
        const eng::Vec3 origin = wallOrigins[static_cast<std::size_t>(i % kWalls)];
        const int slot = i / kWalls;
        const eng::Vec3 target = origin + eng::Vec3((slot % 10) - 4.5f, 0.5f + (slot / 10) * 1.7f, -0.5f);
        launcher->transform().SetPosition(target + eng::Vec3(0, 0, -3));
        launcher->transform().SetRotation(eng::LookRotation({0, 0, 1}));
        launcher->Place();
    }
    world.Frame(kRealFrame);
    const int blocksBefore = static_cast<int>(s.FindObjectsOfType<Destructer>().size());

    Figures f;
    f.charges = launcher->bmbsc;
    // What the recount costs on its own: one count of the tagged objects per dying charge; the dying
    // charges stay findable until the frame ends, so every count sees all of them.
    {
        const auto t0 = Clock::now();
        long long sum = 0;
        for (int i = 0; i < f.charges; ++i) sum += s.CountWithTag("Rocket");
        f.recount = Ms(Clock::now() - t0);
        benchmark::DoNotOptimize(sum);
    }
    const auto t0 = Clock::now();
    launcher->Boom();
    const auto t1 = Clock::now();
    world.Frame(kRealFrame);
    const auto t2 = Clock::now();
    f.boomCall = Ms(t1 - t0);
    f.boomFrame = Ms(t2 - t0);
    const double end = world.time.time + 1.0;
    const auto t3 = Clock::now();
    while (world.time.time + 1e-9 < end) {
        const auto a = Clock::now();
        world.Frame(kRealFrame);
        f.slowestFrame = std::max(f.slowestFrame, Ms(Clock::now() - a));
    }
    f.nextSecond = Ms(Clock::now() - t3);
    f.bodiesAfter = world.GetSystem<eng::PhysicsSystem>()->bodyCount();
    f.brokenBlocks = blocksBefore - static_cast<int>(s.FindObjectsOfType<Destructer>().size());
    SLite::SL.Reset();
    scenesettings::ResetClassSettings();
    return f;
}

std::vector<Figures> g_runs;

void BM_BoomThousandCharges(benchmark::State& state) {
    for (auto _ : state) {
        const Figures f = RunOnce();
        g_runs.push_back(f);
        state.SetIterationTime(f.boomFrame / 1000.0);
        state.counters["frame_ms"] = f.boomFrame;
        state.counters["boom_ms"] = f.boomCall;
        state.counters["next_second_ms"] = f.nextSecond;
        state.counters["slowest_ms"] = f.slowestFrame;
        state.counters["recount_ms"] = f.recount;
        state.counters["charges"] = f.charges;
        state.counters["bodies"] = f.bodiesAfter;
        state.counters["broken"] = f.brokenBlocks;
    }
}
BENCHMARK(BM_BoomThousandCharges)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    eng::RegisterPhysicsComponents();
    eng::RegisterRenderComponents();
    eng::RegisterAudioComponents();
    eng::RegisterUiComponents();
    RegisterSettingsComponents();
    RegisterDestructionComponents();
    RegisterExplosivesComponents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::vector<double> frame, second, slowest, recount, call;
    for (const Figures& f : g_runs) {
        frame.push_back(f.boomFrame);
        second.push_back(f.nextSecond);
        slowest.push_back(f.slowestFrame);
        recount.push_back(f.recount);
        call.push_back(f.boomCall);
    }
    if (g_runs.empty()) return 0;
    const double share = 100.0 * Median(recount) / Median(frame);
    std::printf("Boom call %.1f ms of its frame; slowest frame of the next second %.1f ms\n", Median(call),
                Median(slowest));
    std::printf("boom: %.1f ms frame, %.1f ms next second, recount %.2f ms (%.1f %% of the frame)\n", Median(frame),
                Median(second), Median(recount), share);
    return 0;
}

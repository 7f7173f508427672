// 1,000 live charges detonated together by the launcher's Boom on the standard demolition scene (the
// 2,000-brick block of scenes/demolition.json on the ground; debris budget 200, game speed 0.3, frames
// of 1/60 s of real time). The launcher places the small charges on the block's faces: 200 on the
// front, 200 on the back, 400 on the top and 100 on each end. Reported: the time of the frame in
// which Boom runs (Boom itself and the rest of that frame), the time of the following second of game
// time (and its slowest frame), and what a recount per dying charge would cost (a charge dying on its
// own counts the objects tagged "Rocket"; Boom skips those counts, which would be 1,000 counts over up to
// 1,000 tagged objects). The last line is
// "boom: <frame ms> ms frame, <second ms> ms next second, recount <ms> ms (<share> % of the frame)".
// One run takes a few seconds (the second after the blast is the expensive part). BOOM_TRACE=1 prints
// a line per frame of that second, with its start on the monotonic clock (to match a profile).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

constexpr int kCharges = 1000;
constexpr float kRealFrame = 1.0f / 60.0f;

struct Figures {
    double boomCall = 0, boomFrame = 0, nextSecond = 0, slowestFrame = 0, recount = 0;
    int bodiesAfter = 0, brokenBlocks = 0, charges = 0, peakTriggerOverlaps = 0, peakPairs = 0;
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
    eng::GameObject* charge = content.Template("weapons/charge_small");
    if (!charge) {
        std::fprintf(stderr, "content: %s\n", content.lastError().c_str());
        std::exit(1);
    }
    world.SetSceneLoader([&](eng::World&, eng::Scene& sc, int, std::string& e) {
        return content.LoadSceneFile(sc, "scenes/demolition.json", e);
    });
    if (!world.LoadSceneNow(1, &error)) {
        std::fprintf(stderr, "scene: %s\n", error.c_str());
        std::exit(1);
    }
    eng::Scene& s = world.scene();
    auto* launcher = s.CreateObject("Player")->AddComponent<SLite>();
    launcher->launchPrefab = charge;
    world.RunGameSeconds(1.0, kRealFrame);  // weld and settle

    // The block spans x -10..10, y 0..5, z -2.5..2.5. Aim at each spot from 3 m outside its face.
    auto placeAt = [&](eng::Vec3 spot, eng::Vec3 normal) {
        launcher->transform().SetPosition(spot + normal * 3.0f);
        launcher->transform().SetRotation(eng::LookRotation(-normal, std::abs(normal.y) > 0.5f ? eng::kForward : eng::kUp));
        launcher->Place();
    };
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y) {
            placeAt({x - 9.5f, y * 0.5f + 0.25f, -2.5f}, {0, 0, -1});
            placeAt({x - 9.5f, y * 0.5f + 0.25f, 2.5f}, {0, 0, 1});
        }
    for (int x = 0; x < 40; ++x)
        for (int z = 0; z < 10; ++z) placeAt({x * 0.5f - 9.75f, 5.0f, z * 0.5f - 2.25f}, {0, 1, 0});
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 10; ++y) {
            placeAt({-10.0f, y * 0.5f + 0.25f, z * 0.5f - 2.25f}, {-1, 0, 0});
            placeAt({10.0f, y * 0.5f + 0.25f, z * 0.5f - 2.25f}, {1, 0, 0});
        }
    world.Frame(kRealFrame);
    const int blocksBefore = static_cast<int>(s.FindObjectsOfType<Destructer>().size());

    Figures f;
    f.charges = launcher->bmbsc;
    if (f.charges != kCharges) std::fprintf(stderr, "placed %d charges instead of %d\n", f.charges, kCharges);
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
    auto* physics = world.GetSystem<eng::PhysicsSystem>();
    const bool trace = std::getenv("BOOM_TRACE") != nullptr;  // a line per frame on stderr
    while (world.time.time + 1e-9 < end) {
        const auto a = Clock::now();
        world.Frame(kRealFrame);
        f.slowestFrame = std::max(f.slowestFrame, Ms(Clock::now() - a));
        if (trace)
            // "at": the frame's start on the monotonic clock, for matching a profile (perf -k CLOCK_MONOTONIC).
            std::fprintf(stderr, "t %.4f  frame %7.1f ms  bodies %5d  trigger overlaps %6d  objects %zu  at %.6f\n",
                         world.time.time, Ms(Clock::now() - a), physics->bodyCount(), physics->triggerOverlapCount(),
                         s.objects().size(), std::chrono::duration<double>(a.time_since_epoch()).count());
        f.peakTriggerOverlaps = std::max(f.peakTriggerOverlaps, physics->triggerOverlapCount());
        f.peakPairs = std::max(f.peakPairs, physics->contactPairCount());
    }
    f.nextSecond = Ms(Clock::now() - t3);
    f.bodiesAfter = physics->bodyCount();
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
        state.counters["trigger_overlaps"] = f.peakTriggerOverlaps;
        state.counters["contact_pairs"] = f.peakPairs;
    }
}
BENCHMARK(BM_BoomThousandCharges)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    std::printf("Boom call %.1f ms of its frame; slowest frame of the next second %.1f ms; peak %d trigger overlaps, "
                "%d contact pairs; %d blocks broken\n",
                Median(call), Median(slowest), g_runs.back().peakTriggerOverlaps, g_runs.back().peakPairs,
                g_runs.back().brokenBlocks);
    std::printf("boom: %.1f ms frame, %.1f ms next second, recount %.2f ms (%.1f %% of the frame)\n", Median(frame),
                Median(second), Median(recount), share);
    return 0;
}

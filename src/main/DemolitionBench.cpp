/*
 * Times a fixed demolition on a game whose first scene is already loaded: the structure settles,
 * one charge is placed and fired, and 10 s of game time are run. Two probes around the physics
 * step share a start time and a sample list. The samples of a frame are subtracted from its total
 * time, which leaves the logic time.
 */
#include "DemolitionBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "GameApp.h"
#include "destruction/Destructer.h"
#include "explosives/SLite.h"
#include "platform/physics/PhysicsSystem.h"
#include "settings/scenesettings.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Brackets the physics system's fixed step: one probe runs just before it, one just after.
class StepProbe final : public eng::WorldSystem {
public:
    // A null sample list makes this the opening probe, which stamps the shared start time; the
    // closing probe appends the milliseconds since that stamp. Both pointers are borrowed.
    StepProbe(int order, Clock::time_point* start, std::vector<double>* samples)
        : m_order(order), m_start(start), m_samples(samples) {}
    int SystemOrder() const override { return m_order; }
    void FixedStep(eng::World&, float) override {
        if (!m_samples) {
            *m_start = Clock::now();
        } else {
            m_samples->push_back(std::chrono::duration<double, std::milli>(Clock::now() - *m_start).count());
        }
    }

private:
    int m_order;
    Clock::time_point* m_start;
    std::vector<double>* m_samples;
};

// Sorts its own copy, so the caller's samples stay in time order. The rank is rounded to the
// nearest: 300 samples at 0.95 give 284.05 and so index 284, and 1.0 gives the largest sample.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int RunDemolitionBench(GameApp& app) {
    eng::World& world = app.world();
    auto* physics = world.GetSystem<eng::PhysicsSystem>();
    SLite* launcher = SLite::SL.Get();
    eng::GameObject* charge = app.content().Template("weapons/charge_large");
    if (!physics || !launcher || !charge || !scenesettings::SS) {
        std::fprintf(stderr, "bench: the game scene lacks physics, the launcher, the scene settings or the large charge\n");
        return 1;
    }
    Clock::time_point stepStart;
    std::vector<double> steps;
    // The extreme orders leave room for the physics step between the probes. Any other fixed step
    // with an order between them is timed too.
    world.AddSystem<StepProbe>(-1000000, &stepStart, nullptr);
    world.AddSystem<StepProbe>(1000000, &stepStart, &steps);

    scenesettings::rate = 0.3f;
    scenesettings::SS->SetSpeed();
    const float dt = 1.0f / 30.0f;
    // Let the structure weld itself and settle.
    world.RunGameSeconds(0.5, dt);
    const int blocksBefore = static_cast<int>(world.scene().FindObjectsOfType<Destructer>().size());

    // Aim the launcher at the middle of the structure's base from the front and place the charge.
    eng::GameObject& gun = launcher->gameObject();
    gun.transform().SetParent(nullptr, true);
    gun.transform().SetPosition({0.0f, 0.6f, -12.0f});
    gun.transform().SetRotation(eng::QuatIdentity());
    launcher->launchPrefab = charge;
    launcher->useType = 1;
    launcher->Place();
    world.Frame(dt);
    // Read before Boom() so that the report and the exit code tell what was placed, whatever
    // firing does to the counter.
    const int placed = launcher->bmbsc;
    launcher->Boom();

    // Drops the steps of settling and placing. The vector itself must stay, because the closing
    // probe holds its address.
    steps.clear();
    std::vector<double> frames;
    int peakBodies = 0;
    const double end = world.time.time + 10.0;
    // The small tolerance keeps rounding in the summed time from adding a frame at the end.
    while (world.time.time + 1e-9 < end) {
        const auto t0 = Clock::now();
        const std::size_t before = steps.size();
        world.Frame(dt);
        double physicsMs = 0.0;
        // A frame can run no fixed step, one or several, so all samples added since its start are
        // summed.
        for (std::size_t i = before; i < steps.size(); ++i) physicsMs += steps[i];
        frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() - physicsMs);
        peakBodies = std::max(peakBodies, physics->bodyCount());
    }
    int intact = 0;
    for (Destructer* d : world.scene().FindObjectsOfType<Destructer>()) intact += d->dest ? 0 : 1;
    // Blocks marked dest and blocks no longer in the scene both count: 120 before and 90 intact
    // make 30 broken.
    const int broken = blocksBefore - intact;
    const double median = Percentile(steps, 0.5), p95 = Percentile(steps, 0.95);
    const double logic = Percentile(frames, 0.5);
    std::printf("standard demolition: first map, large charge at the base, 10 s of game time at speed 0.3\n");
    std::printf("charges placed: %d, blocks: %d, broken: %d\n", placed, blocksBefore, broken);
    std::printf("physics steps: %zu, median %.3f ms, p95 %.3f ms, max %.3f ms\n", steps.size(), median, p95,
                Percentile(steps, 1.0));
    std::printf("logic per frame (without physics): median %.3f ms, p95 %.3f ms\n", logic, Percentile(frames, 0.95));
    std::printf("peak live bodies: %d, debris registered: %zu of %d\n", peakBodies, scenesettings::SS->debrisList.size(),
                scenesettings::SS->maxDebris);
    std::printf("bench: %.3f ms/step median, %.3f ms p95, logic %.3f ms/frame, peak %d bodies, %d blocks broken\n",
                median, p95, logic, peakBodies, broken);
    return placed == 1 ? 0 : 1;
}

#include "Soak.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "GameApp.h"
#include "explosives/SLite.h"
#include "menus/PauseMenu.h"
#include "platform/app/DebugLog.h"
#include "platform/core/Object.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/UiSystem.h"
#include "settings/scenesettings.h"

namespace {

// Counts error lines of the loggers it is added to.
class ErrorCounter : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::atomic<int> errors{0};
    std::string first;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (msg.level < spdlog::level::err) return;
        if (errors++ == 0) first.assign(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

// Resident memory less its file-backed share (code and mapped files, which grow as new code paths run
// for the first time and say nothing about leaks).
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0, shared = 0;
    statm >> pages >> resident >> shared;
    return static_cast<double>(resident - shared) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Resident memory with the allocator's free pages handed back first, so that two readings taken in
// the same state of the world (just after a map load) compare what is live, not the heap's peak. The
// glyph atlas is emptied first too: it is a bounded cache (up to four 1 MB pages, started over when
// full) whose fill says nothing about leaks but would swing a reading by megabytes; texts lay
// themselves out again on the next frame. (Hull work is forgotten by the map load itself.)
double TrimmedResidentMb(eng::World& world) {
    if (auto* ui = world.GetSystem<eng::UiSystem>()) ui->glyphs().Clear();
    malloc_trim(0);
    return ResidentMb();
}

// Bytes the allocator has handed out and not had back: what is live, whatever the heap's layout.
double HeapInUseMb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// The game's weapons by how the launcher uses them: 1 places (and Boom detonates), 0 fires, 2 drops a quake.
struct Weapon {
    const char* name;
    int useType;
};
constexpr Weapon kWeapons[] = {
    {"weapons/charge_small", 1},   {"weapons/charge_medium", 1},   {"weapons/charge_large", 1},
    {"weapons/sticky_charge", 1},  {"weapons/timebomb_small", 1},  {"weapons/timebomb_medium", 1},
    {"weapons/timebomb_large", 1}, {"weapons/rocket", 0},          {"weapons/swarm_rocket", 0},
    {"weapons/shell", 0},          {"weapons/heavy_ball", 0},      {"weapons/earthquake", 2},
};

// Where bodies may be: well inside the ground's extent and above the pit below it.
constexpr float kWorldHalfSize = 1000.0f;
constexpr float kWorldFloor = -200.0f;

struct Sample {
    int bodies = 0;
    int debris = 0;
    int budget = 0;
    int nonFinite = 0;
    int outside = 0;
};

Sample Look(eng::World& world) {
    Sample s;
    if (auto* physics = world.GetSystem<eng::PhysicsSystem>()) s.bodies = physics->bodyCount();
    if (scenesettings* ss = scenesettings::SS.Get()) {
        s.debris = static_cast<int>(ss->debrisList.size());
        s.budget = ss->maxDebris;
    }
    for (const auto& go : world.scene().objects()) {
        const eng::Vec3 p = go->transform().position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            ++s.nonFinite;
            continue;
        }
        if (go->GetComponent<eng::Rigidbody>() &&
            (std::fabs(p.x) > kWorldHalfSize || std::fabs(p.z) > kWorldHalfSize || p.y < kWorldFloor))
            ++s.outside;
    }
    return s;
}

}  // namespace

int RunSoak(GameApp& app, double minutes) {
    using Clock = std::chrono::steady_clock;
    eng::World& world = app.world();
    auto counter = std::make_shared<ErrorCounter>();
    spdlog::default_logger()->sinks().push_back(counter);
    eng::DebugLogger()->sinks().push_back(counter);

    const double totalSeconds = minutes * 60.0;
    // A minute between samples; four samples at least in a short soak.
    const double sampleEvery = std::min(60.0, totalSeconds / 4.0);
    // Memory is compared between map loads, the one state of the world that repeats: the first load
    // after the warm-up (the first minute, or half of a shorter soak) against one at the end.
    const double warmUp = std::min(60.0, totalSeconds / 2.0);
    const float dt = 1.0f / 60.0f;
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    double rssStart = -1, rssEnd = 0;  // MB after a map load
    double heapStart = -1;
    long long peakStart = -1;  // the most engine objects live at once, at the first reading
    int bodiesMax = 0, debrisMax = 0, budget = 0, nonFinite = 0, outside = 0;
    long long frames = 0, actions = 0, reloads = 0;
    bool paused = false;
    double nextSample = sampleEvery;

    while (elapsed() < totalSeconds) {
        world.Frame(dt);
        ++frames;
        if (frames % 20 == 0) {
            ++actions;
            eng::Random& rnd = world.random;
            SLite* gun = SLite::SL.Get();
            scenesettings* ss = scenesettings::SS.Get();
            const float roll = rnd.Range(0.0f, 100.0f);
            if (roll < 55.0f && gun) {
                // Aim from a random place around the map at a point on or near its structures.
                const Weapon& w = kWeapons[rnd.Range(0, static_cast<int>(std::size(kWeapons)))];
                if (eng::GameObject* prefab = app.content().Template(w.name)) {
                    gun->launchPrefab = prefab;
                    gun->useType = w.useType;
                    const float angle = rnd.Range(0.0f, 6.2831853f);
                    const float dist = rnd.Range(10.0f, 22.0f);
                    const eng::Vec3 from(std::cos(angle) * dist, rnd.Range(1.0f, 8.0f), std::sin(angle) * dist);
                    const eng::Vec3 at(rnd.Range(-6.0f, 6.0f), rnd.Range(0.0f, 6.0f), rnd.Range(-6.0f, 6.0f));
                    eng::Transform& t = gun->gameObject().transform();
                    t.SetPosition(from);
                    t.LookAt(at);
                    if (w.useType == 1) gun->Place();
                    else if (w.useType == 0) gun->Shoot();
                    else gun->PlaceEarthQuake();
                }
            } else if (roll < 70.0f && gun) {
                gun->Boom();
            } else if (roll < 80.0f && ss) {
                // Game speed, pause included.
                const float rates[] = {0.0f, 0.1f, 0.3f, 0.6f, 1.0f, 1.0f, 2.0f};
                scenesettings::rate = rates[rnd.Range(0, static_cast<int>(std::size(rates)))];
                ss->SetSpeed();
            } else if (roll < 85.0f && PauseMenu::PM) {
                if (paused) PauseMenu::PM->Contine();
                else PauseMenu::PM->Pause();
                paused = !paused;
            } else if (roll < 92.0f && ss) {
                const int budgets[] = {10, 50, 200, 500};
                ss->maxDebris = budgets[rnd.Range(0, static_cast<int>(std::size(budgets)))];
                scenesettings::type = rnd.Range(0, 6);
                if (rnd.Range(0, 4) == 0) ss->ClearDebris();
                else ss->LimitUpdate();
            } else if (roll < 93.5f) {
                // A map reload, as from the maps browser.
                std::string error;
                paused = false;
                if (!world.LoadSceneNow(world.activeSceneIndex(), &error)) spdlog::error("soak: reload failed: {}", error);
                ++reloads;
                if (rssStart < 0 && elapsed() >= warmUp) {
                    rssStart = TrimmedResidentMb(world);
                    heapStart = HeapInUseMb();
                    peakStart = static_cast<long long>(eng::Object::PeakCount());
                }
            }
        }
        if (elapsed() >= nextSample) {
            nextSample += sampleEvery;
            const Sample s = Look(world);
            const double rss = ResidentMb();
            bodiesMax = std::max(bodiesMax, s.bodies);
            debrisMax = std::max(debrisMax, s.debris);
            budget = std::max(budget, s.budget);
            nonFinite += s.nonFinite;
            outside += s.outside;
            spdlog::info("soak: {:.1f} min, rss {:.1f} MB, heap in use {:.1f} MB, bodies {}, debris {} of {}, "
                         "engine objects {} (peak {}, table blocks {}), frames {}, actions {}",
                         elapsed() / 60.0, rss, HeapInUseMb(), s.bodies, s.debris, s.budget, eng::Object::LiveCount(),
                         eng::Object::PeakCount(), eng::Object::TableBlocks(), frames, actions);
        }
    }
    const Sample last = Look(world);
    // The closing reading, in the same state as the first: a fresh load of the map.
    std::string error;
    if (!world.LoadSceneNow(world.activeSceneIndex(), &error)) spdlog::error("soak: reload failed: {}", error);
    rssEnd = TrimmedResidentMb(world);
    if (rssStart < 0) rssStart = rssEnd;
    bodiesMax = std::max(bodiesMax, last.bodies);
    debrisMax = std::max(debrisMax, last.debris);
    budget = std::max(budget, last.budget);
    nonFinite += last.nonFinite;
    outside += last.outside;

    const double growth = rssStart > 0 ? (rssEnd - rssStart) / rssStart * 100.0 : 0.0;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's quarantine holds freed memory back for a while; its resident size says
    // nothing about leaks (LeakSanitizer does that at exit).
    const bool memoryChecked = false;
#else
    const bool memoryChecked = true;
#endif
    const int errors = counter->errors;
    std::printf("soak: %.0f min, rss %.0f->%.0f MB (%+.2f %%), bodies max %d, debris max %d of budget %d, "
                "non-finite %d, errors %d\n",
                minutes, rssStart, rssEnd, growth, bodiesMax, debrisMax, budget, nonFinite, errors);
    std::fflush(stdout);
    spdlog::info("soak: {} frames, {} actions, {} map reloads; heap in use {:.1f} -> {:.1f} MB; engine objects at most {} "
                 "at once ({} at the first reading)",
                 frames, actions, reloads, heapStart < 0 ? HeapInUseMb() : heapStart, HeapInUseMb(),
                 eng::Object::PeakCount(), peakStart < 0 ? eng::Object::PeakCount() : static_cast<std::size_t>(peakStart));
    bool failed = false;
    // A soak of a minute or less is all warm-up: its growth is shown, not judged.
    if (memoryChecked && minutes > 1.0 && growth > 5.0) {
        spdlog::error("soak: resident memory grew {:.2f} % after the first sample", growth);
        failed = true;
    }
    if (outside > 0) spdlog::error("soak: {} body samples outside the world", outside), failed = true;
    if (nonFinite > 0) failed = true;
    if (errors > 0) spdlog::warn("soak: {} errors logged, the first: {}", errors, counter->first), failed = true;
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), counter), sinks.end());
    auto& debugSinks = eng::DebugLogger()->sinks();
    debugSinks.erase(std::remove(debugSinks.begin(), debugSinks.end(), counter), debugSinks.end());
    return failed ? 1 : 0;
}

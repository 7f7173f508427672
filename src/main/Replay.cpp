#include "Replay.h"

#include <chrono>
#include <cstdio>

#include <spdlog/spdlog.h>

#include "GameApp.h"
#include "maps/Mapper.h"
#include "platform/automation/AutomationConsole.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/StateHash.h"
#include "platform/prefs/PrefStore.h"
#include "settings/scenesettings.h"

namespace {

/// Runs after every other system's fixed step (so after physics) and at the very end of a frame.
class ReplayProbe final : public eng::WorldSystem {
public:
    explicit ReplayProbe(ReplaySystem& owner) : m_owner(owner) {}
    int SystemOrder() const override { return 1000000; }
    void FixedStep(eng::World&, float) override { m_owner.AfterStep(); }
    void EndFrame(eng::World&) override { m_owner.AfterFrame(); }

private:
    ReplaySystem& m_owner;
};

// Settings read from the preference store when the scene starts; a restart puts the recorded values
// there for the load and the player's own back afterwards.
constexpr const char* kDebrisLevelKey = "type";
constexpr const char* kDebrisBudgetKey = "debrisLimit";

std::string Hex(std::uint64_t h) { return eng::HashHex(h); }

}  // namespace

ReplaySystem::ReplaySystem(GameApp& app) : m_app(app) {
    SLite::observer = [this](SLite& s, SLite::Action a) { OnAction(s, a); };
}

ReplaySystem::~ReplaySystem() { SLite::observer = nullptr; }

ReplaySystem& AddReplaySystem(GameApp& app) {
    auto& r = app.world().AddSystem<ReplaySystem>(app);
    app.world().AddSystem<ReplayProbe>(r);
    return r;
}

void ReplaySystem::BeginFrame(eng::World& world) {
    m_inFrame = true;
    if (!m_recording) return;
    const double real = world.time.realtimeSinceStartup;
    m_data.AddFrame(static_cast<float>(real - m_lastReal));
    m_lastReal = real;
    const float speed[3] = {world.time.timeScale, world.time.fixedDeltaTime, scenesettings::rate};
    if (!m_haveSpeed || speed[0] != m_speed[0] || speed[1] != m_speed[1] || speed[2] != m_speed[2]) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Speed;
        e.frame = m_frame;
        e.step = m_steps;
        e.timeScale = speed[0];
        e.fixedDelta = speed[1];
        e.rate = speed[2];
        m_data.events.push_back(e);
        std::copy(speed, speed + 3, m_speed);
        m_haveSpeed = true;
    }
    ++m_frame;
}

void ReplaySystem::AfterStep() {
    auto* physics = m_app.world().GetSystem<eng::PhysicsSystem>();
    m_hash = physics ? eng::PhysicsStateHash(*physics) : 0;
    ++m_steps;
    if (m_recording || m_playing) m_hashes.push_back(m_hash);
}

void ReplaySystem::OnAction(SLite& launcher, SLite::Action action) {
    if (!m_recording) return;
    ReplayEvent e;
    e.kind = static_cast<ReplayEvent::Kind>(action);
    // An action inside a frame (the player's input) is repeated before the next one; one between
    // frames (the console) before the frame that follows.
    e.frame = m_frame;
    e.step = m_steps;
    // Templates are named by their root object, as the console names them.
    e.weapon = launcher.launchPrefab ? launcher.launchPrefab->name : std::string();
    e.useType = launcher.useType;
    e.scatter = launcher.scat;
    e.position = launcher.transform().position();
    e.rotation = launcher.transform().rotation();
    m_data.events.push_back(std::move(e));
}

bool ReplaySystem::Restart(const ReplayData& d, std::string& error) {
    eng::World& world = m_app.world();
    world.random.Seed(d.seed);
    // Game time starts again at 0 so that times compared inside the scene round alike every run (real
    // time runs on: the recording keeps differences of it).
    world.time.time = 0.0;
    world.time.fixedTime = 0.0;
    eng::PrefStore& prefs = m_app.prefs();
    struct Kept {
        const char* key;
        bool had;
        int value;
        int recorded;
    } kept[] = {{kDebrisLevelKey, false, 0, d.debrisLevel},
                {kDebrisBudgetKey, false, 0, d.debrisBudget},
                {Mapper::kTerrainKey, false, 0, d.terrain}};
    for (Kept& k : kept) {
        k.had = prefs.HasKey(k.key);
        k.value = prefs.GetInt(k.key, 0);
        prefs.SetInt(k.key, k.recorded);
    }
    const bool loaded = world.LoadSceneNow(d.scene, &error);
    for (const Kept& k : kept) {
        if (k.had) prefs.SetInt(k.key, k.value);
        else prefs.DeleteKey(k.key);
    }
    if (!loaded) return false;
    if (Mapper* m = Mapper::M.Get(); m && (m->cpack != d.mapPack || m->cmapnum != d.mapNumber)) {
        m->cpack = d.mapPack;
        m->cmapnum = d.mapNumber;
        m->GoScene();
    }
    if (auto* physics = world.GetSystem<eng::PhysicsSystem>()) physics->SetGravity(d.gravity);
    m_steps = 0;
    m_frame = 0;
    m_hash = 0;
    m_hashes.clear();
    m_haveSpeed = false;
    m_lastReal = world.time.realtimeSinceStartup;
    return true;
}

bool ReplaySystem::StartRecording(std::uint64_t seed, std::string& error) {
    if (m_playing) {
        error = "a replay is playing";
        return false;
    }
    eng::World& world = m_app.world();
    ReplayData d;
    d.seed = seed;
    d.scene = world.activeSceneIndex();
    if (const Mapper* m = Mapper::M.Get()) {
        d.mapPack = m->cpack;
        d.mapNumber = m->cmapnum;
    }
    const eng::PrefStore& prefs = m_app.prefs();
    d.terrain = prefs.GetInt(Mapper::kTerrainKey, 0);
    d.debrisLevel = scenesettings::type;
    d.debrisBudget = scenesettings::SS ? scenesettings::SS->maxDebris : prefs.GetInt(kDebrisBudgetKey, 200);
    if (auto* physics = world.GetSystem<eng::PhysicsSystem>()) d.gravity = physics->gravity();
    m_recording = false;
    if (!Restart(d, error)) return false;
    m_data = std::move(d);
    m_recording = true;
    spdlog::info("recording a demolition (scene {}, map {}/{}, seed {})", m_data.scene, m_data.mapPack,
                 m_data.mapNumber, m_data.seed);
    return true;
}

ReplayData ReplaySystem::StopRecording() {
    m_recording = false;
    m_data.steps = m_steps;
    m_data.endHash = m_hash;
    m_last = m_data;
    return m_data;
}

bool ReplaySystem::BeginPlayback(const ReplayData& data, std::string& error) {
    if (m_recording) StopRecording();
    m_playing = false;
    if (!Restart(data, error)) return false;
    m_data = data;
    m_nextEvent = 0;
    m_run = 0;
    m_inRun = 0;
    m_playing = true;
    return true;
}

void ReplaySystem::Apply(const ReplayEvent& e) {
    eng::World& world = m_app.world();
    if (e.kind == ReplayEvent::Kind::Speed) {
        world.time.timeScale = e.timeScale;
        world.time.fixedDeltaTime = e.fixedDelta;
        scenesettings::rate = e.rate;
        return;
    }
    SLite* s = SLite::SL.Get();
    if (!s) {
        spdlog::warn("replay: no launcher in the scene for an action at frame {}", e.frame);
        return;
    }
    if (!e.weapon.empty()) {
        eng::GameObject* found = nullptr;
        for (eng::GameObject* r : world.templates().roots())
            if (r->name == e.weapon) {
                found = r;
                break;
            }
        if (found) s->launchPrefab = found;
        else spdlog::warn("replay: the weapon {} is not in this game", e.weapon);
    }
    s->useType = e.useType;
    s->scat = e.scatter;
    // The launcher rides on the viewpoint: take the recorded pose for the action, then give it back.
    eng::Transform& t = s->transform();
    const eng::Vec3 lp = t.localPosition();
    const eng::Quat lr = t.localRotation();
    t.SetPositionAndRotation(e.position, e.rotation);
    switch (e.kind) {
        case ReplayEvent::Kind::Place: s->Place(); break;
        case ReplayEvent::Kind::Fire: s->MShoot(); break;
        case ReplayEvent::Kind::Detonate: s->Boom(); break;
        case ReplayEvent::Kind::Quake: s->PlaceEarthQuake(); break;
        default: break;
    }
    t.SetLocalPosition(lp);
    t.SetLocalRotation(lr);
}

bool ReplaySystem::PlaybackFrame(float& realDelta) {
    if (!m_playing) return false;
    while (m_run < m_data.frames.size() && m_inRun >= m_data.frames[m_run].second) {
        ++m_run;
        m_inRun = 0;
    }
    if (m_run >= m_data.frames.size()) {
        // Actions after the last frame (a detonation just before stopping) still happen.
        while (m_nextEvent < m_data.events.size()) Apply(m_data.events[m_nextEvent++]);
        m_playing = false;
        m_last = m_data;
        spdlog::info("replay finished: {} steps, hash {} ({} the recording)", m_steps, Hex(m_hash),
                     m_hash == m_data.endHash && m_steps == m_data.steps ? "matches" : "differs from");
        return false;
    }
    while (m_nextEvent < m_data.events.size() && m_data.events[m_nextEvent].frame <= m_frame)
        Apply(m_data.events[m_nextEvent++]);
    realDelta = m_data.frames[m_run].first;
    ++m_inRun;
    ++m_frame;
    return true;
}

nlohmann::json ReplaySystem::PlayToEnd(const ReplayData& data, bool withHashes) {
    std::string error;
    if (!BeginPlayback(data, error)) return {{"ok", false}, {"error", "cannot start the replay: " + error}};
    eng::World& world = m_app.world();
    const auto t0 = std::chrono::steady_clock::now();
    float dt = 0.0f;
    while (PlaybackFrame(dt)) world.Frame(dt);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    nlohmann::json out{{"ok", true},
                       {"steps", m_steps},
                       {"frames", data.frameCount()},
                       {"hash", Hex(m_hash)},
                       {"recordedHash", Hex(data.endHash)},
                       {"matches", m_hash == data.endHash && m_steps == data.steps},
                       {"msPerStep", m_steps ? ms / m_steps : 0.0}};
    if (withHashes) {
        nlohmann::json h = nlohmann::json::array();
        for (std::uint64_t v : m_hashes) h.push_back(Hex(v));
        out["hashes"] = std::move(h);
    }
    return out;
}

void AddReplayCommands(GameApp& app, eng::AutomationConsole& console) {
    ReplaySystem* rs = app.world().GetSystem<ReplaySystem>();
    if (!rs) return;
    console.AddCommand("hash", [rs, &app](const nlohmann::json&) -> nlohmann::json {
        auto* physics = app.world().GetSystem<eng::PhysicsSystem>();
        const std::uint64_t now = physics ? eng::PhysicsStateHash(*physics) : 0;
        return {{"ok", true}, {"hash", Hex(now)}, {"step", rs->steps()}, {"bodies", physics ? physics->bodyCount() : 0}};
    });
    console.AddCommand("record.start", [rs, &app](const nlohmann::json& req) -> nlohmann::json {
        std::uint64_t seed = 0;
        if (req.contains("seed")) {
            if (!req["seed"].is_number_unsigned()) return {{"ok", false}, {"error", "\"seed\" must be a whole number >= 0"}};
            seed = req["seed"].get<std::uint64_t>();
        } else {
            seed = static_cast<std::uint64_t>(app.world().random.Range(0.0f, 1.0e9f));
        }
        std::string error;
        if (!rs->StartRecording(seed, error)) return {{"ok", false}, {"error", error}};
        return {{"ok", true}, {"seed", seed}};
    });
    console.AddCommand("record.stop", [rs](const nlohmann::json& req) -> nlohmann::json {
        if (!rs->recording()) return {{"ok", false}, {"error", "nothing is being recorded"}};
        const ReplayData d = rs->StopRecording();
        const std::string bytes = EncodeReplay(d);
        nlohmann::json out{{"ok", true},       {"steps", d.steps},         {"hash", Hex(d.endHash)},
                           {"frames", d.frameCount()}, {"events", d.events.size()}, {"bytes", bytes.size()}};
        if (req.contains("path")) {
            if (!req["path"].is_string() || req["path"].get<std::string>().empty())
                return {{"ok", false}, {"error", "\"path\" must be a file name"}};
            std::string error;
            if (!SaveReplay(d, req["path"].get<std::string>(), error)) return {{"ok", false}, {"error", error}};
            out["path"] = req["path"];
        }
        if (req.value("hashes", false)) {
            nlohmann::json h = nlohmann::json::array();
            for (std::uint64_t v : rs->stepHashes()) h.push_back(Hex(v));
            out["hashes"] = std::move(h);
        }
        return out;
    });
    // {"cmd":"replay","path":F} plays a file; without "path" the last recording. Runs to the end.
    console.AddCommand("replay", [rs](const nlohmann::json& req) -> nlohmann::json {
        ReplayData d;
        if (req.contains("path")) {
            if (!req["path"].is_string()) return {{"ok", false}, {"error", "\"path\" must be a file name"}};
            std::string error;
            if (!LoadReplay(req["path"].get<std::string>(), d, error)) return {{"ok", false}, {"error", error}};
        } else {
            if (rs->last().frames.empty()) return {{"ok", false}, {"error", "no demolition has been recorded yet"}};
            d = rs->last();
        }
        return rs->PlayToEnd(d, req.value("hashes", false));
    });
}

int RunReplayHeadless(GameApp& app, const std::string& path) {
    ReplaySystem* rs = app.world().GetSystem<ReplaySystem>();
    ReplayData d;
    std::string error;
    if (!rs || !LoadReplay(path, d, error)) {
        std::fprintf(stderr, "replay refused: %s\n", rs ? error.c_str() : "no replay system");
        return 1;
    }
    const nlohmann::json r = rs->PlayToEnd(d, false);
    if (!r.value("ok", false)) {
        std::fprintf(stderr, "replay failed: %s\n", r.value("error", std::string()).c_str());
        return 1;
    }
    std::printf("replay: %u steps, hash %s, recorded %s, %s, %.3f ms per step\n", r["steps"].get<unsigned>(),
                r["hash"].get<std::string>().c_str(), r["recordedHash"].get<std::string>().c_str(),
                r["matches"].get<bool>() ? "matches" : "DIFFERS", r["msPerStep"].get<double>());
    return r["matches"].get<bool>() ? 0 : 1;
}

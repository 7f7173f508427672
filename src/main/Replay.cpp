/*
 * Records a demolition as frame lengths plus the actions, settings and speeds that shaped it, and
 * reproduces it by feeding these back into a freshly seeded scene. Observers on the launcher, the
 * map browser and the pause menu add events, while the frame hooks add frame lengths and note
 * changed settings. Each event carries a frame and a phase, so playback can apply it at the same
 * point between presses, starts and physics steps. A hash of the physics state after each fixed
 * step, together with the step count, tells whether a playback matched. Recording and playback
 * share the frame, step and hash counters, so one is stopped before the other begins. DriveFrame
 * paces a playback for the viewer; PlayToEnd runs one without pacing.
 */
#include "Replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <spdlog/spdlog.h>

#include "GameApp.h"
#include "explosives/Charge.h"
#include "maps/Mapper.h"
#include "menus/PauseMenu.h"
#include "menus/ReplayViewer.h"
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
    // Held frames are skipped because a paused playback still counts as playing: passing them on
    // would apply the next recorded frame's presses before that frame is played.
    void BeginFrame(eng::World& world) override {
        if (!world.holding()) m_owner.LateBeginFrame();
    }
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

// Frames are stored as runs of equal length, so the sum takes each length times its count: runs
// (0.016, 3) and (0.02, 2) give 0.048 + 0.04 = 0.088 s. Summing in double keeps rounding small
// over a long recording.
double RecordedSeconds(const ReplayData& d) {
    double s = 0.0;
    for (const auto& [dt, n] : d.frames) s += static_cast<double>(dt) * n;
    return s;
}

}  // namespace

// The hooks are static, one slot each, and capture this object. A second system would take them
// over from the first, and the destructor has to empty them before the object goes.
ReplaySystem::ReplaySystem(GameApp& app) : m_app(app) {
    SLite::observer = [this](SLite& s, SLite::Action a) { OnAction(s, a); };
    Mapper::observer = [this](const char* op, int arg) { OnOp(op, arg); };
    PauseMenu::clearObserver = [this](bool all) { OnOp("ClearDebr", all ? 1 : 0); };
    scenesettings::stepCostFilter = [this](double ms) { return OnStepCost(ms); };
    ReplayViewer::playLastHandler = [this] {
        std::string error;
        if (!PresentLast(error)) spdlog::warn("replay: {}", error);
    };
}

// The recording is closed first, while the members it writes from still exist; then the hooks are
// emptied so that no later action calls into a destroyed object.
ReplaySystem::~ReplaySystem() {
    // Quitting ends the demolition in play: it is kept as the last one.
    if (m_recording) StopRecording();
    SLite::observer = nullptr;
    Mapper::observer = nullptr;
    PauseMenu::clearObserver = nullptr;
    scenesettings::stepCostFilter = nullptr;
    ReplayViewer::playLastHandler = nullptr;
}

// The replay system is added first because the probe keeps a reference to it. The two are separate
// systems so that one recorder can act both at its own place in the frame and after the other
// systems.
ReplaySystem& AddReplaySystem(GameApp& app) {
    auto& r = app.world().AddSystem<ReplaySystem>(app);
    app.world().AddSystem<ReplayProbe>(r);
    return r;
}

// An empty result means there is no data directory; SaveLast then writes nothing and the last
// demolition lives in memory only.
std::string ReplaySystem::lastPath() const {
    const std::string& dir = m_app.dataDir();
    return dir.empty() ? std::string() : (std::filesystem::path(dir) / kLastFile).string();
}

ReplayViewer* ReplaySystem::Viewer() const { return ReplayViewer::V.Get(); }

// A scene counts as a map when it holds a Mapper, active or not. This decides whether a load is
// seeded and recorded automatically.
bool ReplaySystem::IsGameScene() const {
    return !m_app.world().scene().FindObjectsOfType<Mapper>(true).empty();
}

// ---- recording --------------------------------------------------------------------------------

ReplaySettings ReplaySystem::CaptureSettings() const {
    // ApplySettings is the mirror of this function: a setting added here has to be applied there
    // and take part in the comparison of ReplaySettings, or its changes are not reproduced.
    // Without a settings instance in the scene, the fields read from it keep their defaults and
    // the static ones are still captured.
    ReplaySettings s;
    if (const scenesettings* ss = scenesettings::SS.Get()) {
        s.contactDamage = ss->ProDest;
        s.collapses = ss->Collapses;
        s.lightBlasts = ss->Light;
        s.smoke = ss->Smoke;
        s.extraDebris = ss->AdditionDebs;
        s.autoDebris = ss->AutoDebris;
        s.debrisBudget = ss->maxDebris;
        s.explosionPack = ss->explosionPack;
        s.explosionMult = ss->ExplMult;
    }
    s.debrisLevel = scenesettings::type;
    s.collisionQuality = scenesettings::col;
    s.lightExplosions = scenesettings::liteexpl;
    s.explosionVisual = scenesettings::explosion;
    s.explosionPackClass = scenesettings::explosionpack;
    s.reloadMultiply = scenesettings::reloadmultiply;
    s.scatter = scenesettings::Scat;
    s.stepDivisor = scenesettings::FDT;
    if (const auto* physics = m_app.world().GetSystem<eng::PhysicsSystem>()) s.gravity = physics->gravity();
    return s;
}

// Example with m_frame at 5: a press before the fixed steps is stored as frame 5, phase 1. A shot
// later in that frame is stored as frame 6, phase 0. A console action after the frame has ended
// also gets frame 6, phase 0, since AfterFrame has already moved the counter on.
void ReplaySystem::AddEvent(ReplayEvent e, bool inFrame) {
    // An event inside a frame before its fixed steps (an interface press, a start) belongs to that
    // frame's phase 1; anything later in the frame or between frames to the start of the next one.
    if (inFrame && m_beforeSteps) {
        e.frame = m_frame;
        e.phase = 1;
    } else {
        e.frame = m_inFrame ? m_frame + 1 : m_frame;
        e.phase = 0;
    }
    e.step = m_steps;
    m_data.events.push_back(std::move(e));
}

// Compares the present speeds and settings with those last written and adds an event only for a
// difference, so an unchanged frame costs no events. The first look of a recording writes both,
// because starting clears m_haveSpeed and m_haveSettings; playback therefore begins from a full
// set of values.
void ReplaySystem::NoteChanges(std::uint8_t phase) {
    eng::World& world = m_app.world();
    const float speed[4] = {world.time.timeScale, world.time.fixedDeltaTime, scenesettings::rate, PauseMenu::gams};
    // The comparison is exact on purpose: a tiny change in the fixed step or time scale is enough
    // to alter the simulation, so no tolerance is applied.
    if (!m_haveSpeed || !std::equal(speed, speed + 4, m_speed)) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Speed;
        e.frame = m_frame;
        e.phase = phase;
        e.step = m_steps;
        e.timeScale = speed[0];
        e.fixedDelta = speed[1];
        e.rate = speed[2];
        e.keptSpeed = speed[3];
        m_data.events.push_back(e);
        std::copy(speed, speed + 4, m_speed);
        m_haveSpeed = true;
    }
    const ReplaySettings s = CaptureSettings();
    if (!m_haveSettings || !(s == m_settings)) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Settings;
        e.frame = m_frame;
        e.phase = phase;
        e.step = m_steps;
        e.settings = s;
        m_data.events.push_back(e);
        m_settings = s;
        m_haveSettings = true;
    }
}

// Opens a frame for event stamping and, while recording, stores its length. Held frames return
// before any flag is set, so they leave no trace in a recording.
void ReplaySystem::BeginFrame(eng::World& world) {
    if (world.holding()) return;
    m_inFrame = true;
    m_beforeSteps = true;
    if (m_playing) return;
    if (!m_recording) return;
    // The limit is checked before the frame is added, so a recording holds at most kMaxFrames
    // frames; what was recorded up to then is kept as the last demolition.
    if (m_data.frameCount() >= kMaxFrames) {
        spdlog::info("recording stopped after {} frames (the longest kept)", kMaxFrames);
        StopRecording();
        return;
    }
    // What changed since the last look (between frames, or later in the last frame) is in force from
    // the start of this one.
    NoteChanges(0);
    // The length is the difference of two readings of the real-time clock, taken at successive
    // recorded frames. The first one is measured from m_lastReal as set when the recording began.
    const double real = world.time.realtimeSinceStartup;
    m_data.AddFrame(static_cast<float>(real - m_lastReal));
    m_lastReal = real;
}

void ReplaySystem::LateBeginFrame() {
    // The interface has taken this frame's presses; a playback does what they did now.
    if (m_playing) ApplyDue(1);
}

// Phase 2 closes the part of the frame before the fixed steps. Changes made by presses and starts
// are noted here, after the events of phase 1, so playback sets these values last and the steps
// run with them. From here on AddEvent stamps new events for the next frame.
void ReplaySystem::AfterStarts(eng::World&) {
    // The interface's presses and the starts of this frame are in; its fixed steps come next.
    if (m_recording) NoteChanges(2);
    if (m_playing) ApplyDue(2);
    m_beforeSteps = false;
}

// The hash is taken after physics has finished the step, so it describes the state the next step
// starts from. Without a physics system it is 0.
void ReplaySystem::AfterStep() {
    auto* physics = m_app.world().GetSystem<eng::PhysicsSystem>();
    m_hash = physics ? eng::PhysicsStateHash(*physics) : 0;
    ++m_steps;
    // The list of hashes is capped at four per allowed frame to bound memory. The step count and
    // the latest hash go on past the cap, so the final comparison does not depend on the list.
    if ((m_recording || m_playing) && m_hashes.size() < kMaxFrames * 4) m_hashes.push_back(m_hash);
}

// The frame number moves on at the end of a frame, and only during a recording or playback. Events
// stamped between two frames therefore already carry the number of the coming one.
void ReplaySystem::AfterFrame() {
    m_inFrame = false;
    m_beforeSteps = false;
    if (m_recording || m_playing) ++m_frame;
}

// Stores what the launcher needs to repeat the action: template name, mode, scatter, world pose
// and the charge's figures. Playback calls the same launcher methods and so arrives here too, but
// m_recording is false then and nothing is added.
void ReplaySystem::OnAction(SLite& launcher, SLite::Action action) {
    if (!m_recording) return;
    ReplayEvent e;
    // The cast relies on the action kinds of ReplayEvent having the same numbers as SLite::Action,
    // 1 to 4. Changing one enum without the other would replay the wrong action.
    e.kind = static_cast<ReplayEvent::Kind>(action);
    // Templates are named by their root object, as the console names them.
    e.weapon = launcher.launchPrefab ? launcher.launchPrefab->name : std::string();
    e.useType = launcher.useType;
    e.scatter = launcher.scat;
    e.position = launcher.transform().position();
    e.rotation = launcher.transform().rotation();
    if (launcher.launchPrefab)
        if (const Charge* c = launcher.launchPrefab->GetComponent<Charge>()) {
            e.hasCharge = true;
            // The order of the five figures is a contract with Apply, which writes them back by
            // position.
            const float figures[5] = {c->peakTime, c->radius, c->duration, c->force, c->sizer};
            std::copy(figures, figures + 5, e.charge);
        }
    AddEvent(std::move(e), m_inFrame);
}

// Operations reuse the launcher's event fields: weapon holds the operation's name and useType its
// argument. Clearing all debris, for instance, is stored as "ClearDebr" with 1. A name that Apply
// does not know is skipped with a warning at playback.
void ReplaySystem::OnOp(const char* op, int arg) {
    if (!m_recording) return;
    const std::string name = op;
    if (name == "BuildMod") {
        // The builder places boxes of its own, which no recording repeats: the demolition ends here.
        spdlog::info("recording stopped: the builder opened");
        StopRecording();
        return;
    }
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Op;
    e.weapon = name;
    e.useType = arg;
    AddEvent(std::move(e), m_inFrame);
}

// Measured cost varies from run to run, yet the automatic debris budget acts on it and so changes
// the simulation. Recording therefore stores the figure and playback hands the stored one back in
// place of the measured one.
double ReplaySystem::OnStepCost(double measuredMs) {
    if (m_playing) {
        // The recorded cost of this frame, so the automatic budget cuts where it cut in the recording.
        for (std::size_t i = m_nextEvent; i < m_data.events.size() && m_data.events[i].frame <= m_frame; ++i)
            if (m_data.events[i].kind == ReplayEvent::Kind::StepCost && m_data.events[i].frame == m_frame)
                return m_data.events[i].scatter;
        // A frame for which no stored cost is found falls back on the measured value, and the
        // budget may then cut differently from the recording.
        return measuredMs;
    }
    if (m_recording) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::StepCost;
        e.frame = m_frame;
        // ApplyDue is called with phases 0 to 2, so a cost stored with phase 3 does not come due
        // within its own frame. It stays ahead of m_nextEvent, where the search above can find it,
        // and is passed over in a later frame.
        e.phase = 3;
        e.step = m_steps;
        e.scatter = static_cast<float>(measuredMs);
        m_data.events.push_back(e);
        // The value is returned after rounding to float, not as measured, so that the budget sees
        // exactly the number a playback will read back.
        return static_cast<double>(e.scatter);
    }
    return measuredMs;
}

void ReplaySystem::SceneUnloading(eng::World&) {
    // Another load ends the demolition in play (a restart, the menu, a replay).
    if (m_recording && !m_restarting) StopRecording();
}

void ReplaySystem::SceneCleared(eng::World& world) {
    // A map starts from a seed of its own, given before anything of the new scene wakes, and from game
    // time 0 (so that times compared inside the scene round alike every run; real time runs on: the
    // recording keeps differences of it).
    if (!IsGameScene()) {
        // With the flag cleared, SceneLoaded starts no recording for a scene that is not a map,
        // and Restart knows it has to seed the scene itself.
        m_seedGiven = false;
        return;
    }
    // Restart sets the flag and the seed beforehand to repeat a known run; any other load draws a
    // new seed. The seed is kept in m_sceneSeed because SceneLoaded writes it into the recording.
    if (!m_seedGiven) m_sceneSeed = static_cast<std::uint64_t>(world.random.Range(0, 999999999));
    world.random.Seed(m_sceneSeed);
    world.time.time = 0.0;
    world.time.fixedTime = 0.0;
    m_seedGiven = true;
}

// The flag is read and cleared at once, so a seed serves one load. A map loaded in ordinary play
// is recorded from here; loads made by Restart are left to its callers, which decide whether to
// record or to play.
void ReplaySystem::SceneLoaded(eng::World& world) {
    const bool seeded = m_seedGiven;
    m_seedGiven = false;
    if (m_restarting || m_playing || !seeded) return;
    if (m_presenting) {
        // Something else loaded a scene while the viewer was up: the viewer is gone with the old one.
        m_presenting = false;
    }
    (void)world;
    BeginRecordingHere(m_sceneSeed, true);
}

// Describes the present scene, map, terrain, debris choice and gravity, which is what Restart
// needs to rebuild the starting point. The debris budget comes from the settings instance when
// there is one, otherwise from the stored preference, with 200 as the fallback.
ReplayData ReplaySystem::StartState(std::uint64_t seed) const {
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
    return d;
}

// Starts recording in the scene as it stands, without a reload, so it suits a scene that has just
// been loaded with this seed. The counters and the "have" flags are reset together; a leftover
// flag would keep the opening settings out of the recording.
void ReplaySystem::BeginRecordingHere(std::uint64_t seed, bool automatic) {
    m_data = StartState(seed);
    m_steps = 0;
    m_frame = 0;
    m_hash = 0;
    m_hashes.clear();
    m_haveSpeed = false;
    m_haveSettings = false;
    m_lastReal = m_app.world().time.realtimeSinceStartup;
    m_recording = true;
    m_auto = automatic;
    spdlog::debug("recording a demolition (scene {}, map {}/{}, seed {}{})", m_data.scene, m_data.mapPack,
                  m_data.mapNumber, m_data.seed, automatic ? ", from the map's start" : "");
}

// Reloads the recorded scene with the recorded seed, puts the map and gravity in place and zeroes
// the counters. Neither a recording nor a playback may be active on entry: the callers end both
// and set their own state only after this has succeeded.
bool ReplaySystem::Restart(const ReplayData& d, std::string& error) {
    eng::World& world = m_app.world();
    eng::PrefStore& prefs = m_app.prefs();
    struct Kept {
        const char* key;
        bool had;
        int value;
        int recorded;
    } kept[] = {{kDebrisLevelKey, false, 0, d.debrisLevel},
                {kDebrisBudgetKey, false, 0, d.debrisBudget},
                {Mapper::kTerrainKey, false, 0, d.terrain}};
    // Whether a key existed is remembered apart from its value. A player without a stored debris
    // limit gets the recorded one for the load, and then the key is deleted again rather than left
    // at 0, which would read as a choice.
    for (Kept& k : kept) {
        k.had = prefs.HasKey(k.key);
        k.value = prefs.GetInt(k.key, 0);
        prefs.SetInt(k.key, k.recorded);
    }
    // While this is set, SceneUnloading and SceneLoaded neither end nor begin a recording, so the
    // load below does not start an automatic one.
    m_restarting = true;
    m_sceneSeed = d.seed;
    m_seedGiven = true;
    const bool loaded = world.LoadSceneNow(d.scene, &error);
    m_restarting = false;
    // The player's values go back before the result of the load is looked at, so a failed load
    // does not leave the recorded ones in the store.
    for (const Kept& k : kept) {
        if (k.had) prefs.SetInt(k.key, k.value);
        else prefs.DeleteKey(k.key);
    }
    if (!loaded) return false;
    // SceneLoaded has cleared the flag by now, so the scene's kind decides here. A map was already
    // seeded before its objects woke; seeding it again would rewind the random sequence those
    // objects have drawn from.
    if (!m_seedGiven && !IsGameScene()) {
        // Not a map: the seed was not given by the load.
        world.random.Seed(d.seed);
        world.time.time = 0.0;
        world.time.fixedTime = 0.0;
    }
    m_seedGiven = false;
    if (Mapper* m = Mapper::M.Get(); m && (m->cpack != d.mapPack || m->cmapnum != d.mapNumber)) {
        m->cpack = d.mapPack;
        m->cmapnum = d.mapNumber;
        m->GoScene();
    }
    // Gravity is set after the map is in place and before any recorded frame runs, so the first
    // step already uses it.
    if (auto* physics = world.GetSystem<eng::PhysicsSystem>()) physics->SetGravity(d.gravity);
    m_steps = 0;
    m_frame = 0;
    m_hash = 0;
    m_hashes.clear();
    m_haveSpeed = false;
    m_haveSettings = false;
    m_lastReal = world.time.realtimeSinceStartup;
    return true;
}

// Restarts the present map with a chosen seed and records from its first frame. A recording in
// progress is closed and kept as the last one; during a playback the request is refused, as both
// would use the same data and counters.
bool ReplaySystem::StartRecording(std::uint64_t seed, std::string& error) {
    if (m_playing) {
        error = "a replay is playing";
        return false;
    }
    if (m_recording) StopRecording();
    // The state is captured before the reload and then used both to restart and as the recording's
    // header, so the two agree.
    ReplayData d = StartState(seed);
    if (!Restart(d, error)) return false;
    m_data = std::move(d);
    m_recording = true;
    m_auto = false;
    spdlog::info("recording a demolition (scene {}, map {}/{}, seed {})", m_data.scene, m_data.mapPack,
                 m_data.mapNumber, m_data.seed);
    return true;
}

// Closes the recording with its step count and final hash, which playback is checked against. A
// recording without frames is returned but does not replace the last demolition. The step hashes
// stay until the next start, so the console can still list them.
ReplayData ReplaySystem::StopRecording() {
    m_recording = false;
    m_data.steps = m_steps;
    m_data.endHash = m_hash;
    if (!m_data.frames.empty()) {
        m_last = m_data;
        SaveLast();
    }
    return m_data;
}

// A failed save is only logged: the recording remains in m_last and can still be played during
// this run.
void ReplaySystem::SaveLast() {
    const std::string path = lastPath();
    if (path.empty()) return;
    std::string error;
    if (!SaveReplay(m_last, path, error)) spdlog::warn("the last demolition was not kept: {}", error);
}

// ---- playback ---------------------------------------------------------------------------------

bool ReplaySystem::BeginPlayback(const ReplayData& data, std::string& error) {
    // Stopping first keeps the demolition in play as the last one and makes sure the reload and
    // the replayed actions are not recorded. Playback is marked as running only after Restart has
    // succeeded, so a failure leaves the system idle.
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

// Writes recorded values straight into the live settings and statics, without touching the
// preference store. Automatic debris goes through its setter instead, and only when the value
// differs.
void ReplaySystem::ApplySettings(const ReplaySettings& s) {
    if (scenesettings* ss = scenesettings::SS.Get()) {
        ss->ProDest = s.contactDamage;
        ss->Collapses = s.collapses;
        ss->Light = s.lightBlasts;
        ss->Smoke = s.smoke;
        ss->AdditionDebs = s.extraDebris;
        ss->maxDebris = s.debrisBudget;
        if (ss->AutoDebris != s.autoDebris) ss->SetAutoDebris(s.autoDebris);
        ss->explosionPack = s.explosionPack;
        ss->ExplMult = s.explosionMult;
    }
    scenesettings::type = s.debrisLevel;
    scenesettings::col = s.collisionQuality;
    scenesettings::liteexpl = s.lightExplosions;
    scenesettings::explosion = s.explosionVisual;
    scenesettings::explosionpack = s.explosionPackClass;
    scenesettings::reloadmultiply = s.reloadMultiply;
    scenesettings::Scat = s.scatter;
    scenesettings::FDT = s.stepDivisor;
    if (auto* physics = m_app.world().GetSystem<eng::PhysicsSystem>()) physics->SetGravity(s.gravity);
}

// Speed, settings and operations are finished inside the switch; the four launcher actions leave
// it and need a launcher in the scene. When a target is not there, the event is logged or skipped
// and the playback goes on, to be judged by the final hash.
void ReplaySystem::Apply(const ReplayEvent& e) {
    eng::World& world = m_app.world();
    switch (e.kind) {
        case ReplayEvent::Kind::Speed:
            world.time.timeScale = e.timeScale;
            world.time.fixedDeltaTime = e.fixedDelta;
            scenesettings::rate = e.rate;
            PauseMenu::gams = e.keptSpeed;
            return;
        case ReplayEvent::Kind::Settings: ApplySettings(e.settings); return;
        case ReplayEvent::Kind::StepCost: return;  // read by the automatic budget (OnStepCost)
        case ReplayEvent::Kind::Op: {
            if (e.weapon == "ClearDebr") {
                // Clearing debris belongs to the pause menu, so it is handled before the map
                // browser is looked up and works in a scene without one.
                if (PauseMenu* pm = PauseMenu::PM.Get()) pm->ClearDebr(e.useType != 0);
                return;
            }
            Mapper* m = Mapper::M.Get();
            if (!m) {
                spdlog::warn("replay: no map browser in the scene for {} at frame {}", e.weapon, e.frame);
                return;
            }
            if (e.weapon == "MapViewer") m->MapViewer();
            else if (e.weapon == "SwitchPack") m->SwitchPack(e.useType);
            else if (e.weapon == "MapSwitch") m->MapSwitch(e.useType != 0);
            else if (e.weapon == "CheckPack") m->CheckPack();
            else if (e.weapon == "SetTerrainTo") m->SetTerrainTo(e.useType);
            else if (e.weapon == "Play") m->Play();
            else if (e.weapon == "Back") m->Back();
            else spdlog::warn("replay: unknown operation {} at frame {}", e.weapon, e.frame);
            return;
        }
        default: break;
    }
    SLite* s = SLite::SL.Get();
    if (!s) {
        spdlog::warn("replay: no launcher in the scene for an action at frame {}", e.frame);
        return;
    }
    // Templates are matched by the name of their root object and the first match wins. If none
    // matches, the launcher keeps its current template and the action still runs.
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
    // A charge's figures as they were (the custom charge changes them); the player's come back after.
    Charge* charge = e.hasCharge && s->launchPrefab ? s->launchPrefab->GetComponent<Charge>() : nullptr;
    float kept[5] = {};
    if (charge) {
        // The figures are written into the shared template, since that is what the launcher places
        // or fires. They are put back right after the action so that later shots do not inherit
        // them.
        float* fields[5] = {&charge->peakTime, &charge->radius, &charge->duration, &charge->force, &charge->sizer};
        for (int i = 0; i < 5; ++i) {
            kept[i] = *fields[i];
            *fields[i] = e.charge[i];
        }
    }
    s->useType = e.useType;
    s->scat = e.scatter;
    // The launcher rides on the viewpoint: take the recorded pose for the action, then give it back.
    eng::Transform& t = s->transform();
    // The pose is saved in local terms, so the launcher is put back relative to its parent.
    // Restoring a world pose could shift that relation through rounding.
    const eng::Vec3 lp = t.localPosition();
    const eng::Quat lr = t.localRotation();
    t.SetPositionAndRotation(e.position, e.rotation);
    // The specific method is called rather than Shoot, so the recorded kind decides what happens
    // and useType does not dispatch a second time.
    switch (e.kind) {
        case ReplayEvent::Kind::Place: s->Place(); break;
        case ReplayEvent::Kind::Fire: s->MShoot(); break;
        case ReplayEvent::Kind::Detonate: s->Boom(); break;
        case ReplayEvent::Kind::Quake: s->PlaceEarthQuake(); break;
        default: break;
    }
    t.SetLocalPosition(lp);
    t.SetLocalRotation(lr);
    if (charge) {
        float* fields[5] = {&charge->peakTime, &charge->radius, &charge->duration, &charge->force, &charge->sizer};
        for (int i = 0; i < 5; ++i) *fields[i] = kept[i];
    }
}

// Phases order the events within a frame: 0 before it runs, 1 after the interface's presses, 2
// after the starts. Asking for phase 1 in frame 5 applies frame 5's events of phases 0 and 1 and
// stops at the first one of phase 2 or of frame 6.
void ReplaySystem::ApplyDue(std::uint8_t phase) {
    // Events of earlier frames left over (none in a whole recording) go first, then this frame's of
    // this phase; the list is in the order things happened.
    while (m_nextEvent < m_data.events.size()) {
        const ReplayEvent& e = m_data.events[m_nextEvent];
        const bool due = e.frame < m_frame || (e.frame == m_frame && e.phase <= phase);
        if (!due) break;
        // The position moves on before the event is applied, so the event counts as done whatever
        // applying it sets off.
        ++m_nextEvent;
        if (e.kind != ReplayEvent::Kind::StepCost) Apply(e);
    }
}

// Looks up the next frame's length on copies of the position, so the pacing can ask whether a
// frame is due without consuming it. False means the recording is used up.
bool ReplaySystem::PeekFrame(float& realDelta) const {
    std::size_t run = m_run;
    std::uint32_t inRun = m_inRun;
    while (run < m_data.frames.size() && inRun >= m_data.frames[run].second) {
        ++run;
        inRun = 0;
    }
    if (run >= m_data.frames.size()) return false;
    realDelta = m_data.frames[run].first;
    return true;
}

// Hands out one recorded frame length per call; the caller must then run a world frame of that
// length. With runs (0.016, 2) and (0.02, 1), the calls give 0.016, 0.016 and 0.02, and the fourth
// returns false and ends the playback.
bool ReplaySystem::PlaybackFrame(float& realDelta) {
    if (!m_playing) return false;
    while (m_run < m_data.frames.size() && m_inRun >= m_data.frames[m_run].second) {
        ++m_run;
        m_inRun = 0;
    }
    if (m_run >= m_data.frames.size()) {
        // Actions after the last frame (a detonation just before stopping) still happen.
        while (m_nextEvent < m_data.events.size()) {
            const ReplayEvent& e = m_data.events[m_nextEvent++];
            if (e.kind != ReplayEvent::Kind::StepCost) Apply(e);
        }
        // The recording just played becomes the last one in memory; the file on disk is not
        // rewritten. The match needs both the hash and the step count to agree.
        m_playing = false;
        m_last = m_data;
        spdlog::info("replay finished: {} steps, hash {} ({} the recording)", m_steps, Hex(m_hash),
                     m_hash == m_data.endHash && m_steps == m_data.steps ? "matches" : "differs from");
        return false;
    }
    // Phase 0 events are applied before the caller runs the frame, because they were in force from
    // its start.
    ApplyDue(0);
    realDelta = m_data.frames[m_run].first;
    ++m_inRun;
    return true;
}

// Plays as fast as the machine allows, without the viewer, and reports the outcome as JSON. A
// playback that differs still returns "ok" true; the difference shows in "matches". The time per
// step is 0 for a recording without steps, which avoids a division by zero.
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

// ---- the viewer -------------------------------------------------------------------------------

void ReplaySystem::RequestPresentation(const ReplayData& data) {
    // The recording is copied and started by the next DriveFrame, not here: the request can come
    // from a button in the middle of a frame, where reloading the scene would pull the objects out
    // from under their caller.
    m_present = data;
    m_presentPending = true;
}

bool ReplaySystem::PresentLast(std::string& error) {
    // Closing the recording first makes the demolition in play the one that is shown. The file is
    // read only when memory holds no recording, as after a fresh start of the game.
    if (m_recording) StopRecording();
    if (m_last.frames.empty()) {
        const std::string path = lastPath();
        if (path.empty() || !std::filesystem::exists(path)) {
            error = "no demolition has been recorded yet";
            return false;
        }
        ReplayData d;
        if (!LoadReplay(path, d, error)) return false;
        m_last = std::move(d);
    }
    RequestPresentation(m_last);
    return true;
}

void ReplaySystem::LeavePresentation() {
    // A copy is needed: loading the map starts an automatic recording, which overwrites m_data
    // while the scene and map numbers are still in use below.
    const ReplayData d = m_data;
    m_presenting = false;
    m_playing = false;
    if (ReplayViewer* v = Viewer()) v->End();
    // Back to play on the recording's map, from its start (and recorded from there, as any start is).
    std::string error;
    eng::World& world = m_app.world();
    if (!world.LoadSceneNow(d.scene, &error)) {
        spdlog::error("replay: cannot go back to play: {}", error);
        return;
    }
    if (Mapper* m = Mapper::M.Get(); m && (m->cpack != d.mapPack || m->cmapnum != d.mapNumber)) {
        m->cpack = d.mapPack;
        m->cmapnum = d.mapNumber;
        // The new recording noted its map before the switch below, so its header is corrected to
        // the map that will really be played.
        m_data.mapPack = d.mapPack;
        m_data.mapNumber = d.mapNumber;
        m->GoScene();
    }
}

// Runs one shown frame: an ordinary world frame in normal play, or none to four recorded frames
// while a demolition is presented. A pending request is handled first, so the scene is reloaded
// between frames.
void ReplaySystem::DriveFrame(float realDelta) {
    eng::World& world = m_app.world();
    if (m_presentPending) {
        m_presentPending = false;
        std::string error;
        if (BeginPlayback(m_present, error)) {
            m_presenting = true;
            m_viewerBegun = false;
            m_paceClock = 0.0;
            m_playedSeconds = 0.0;
            m_totalSeconds = RecordedSeconds(m_present);
            spdlog::info("replay: playing the demolition ({} frames, {:.1f} s)", m_present.frameCount(), m_totalSeconds);
        } else {
            spdlog::error("replay refused: {}", error);
        }
    }
    if (!m_presenting) {
        world.Frame(realDelta);
        return;
    }
    ReplayViewer* v = Viewer();
    // The request is cleared before it is acted on. The frame that follows is already ordinary
    // play on the reloaded map.
    if (v && v->leaveRequested) {
        v->leaveRequested = false;
        LeavePresentation();
        world.Frame(realDelta);
        return;
    }
    if (v && v->againRequested) {
        v->againRequested = false;
        // The reload replaces the viewer, so the chosen pace is carried over to the new one. The
        // inner call takes up the pending request with no time passed, and it cannot repeat itself
        // because the request was cleared above.
        const float pace = v->pace;
        RequestPresentation(m_data);
        DriveFrame(0.0f);
        if (ReplayViewer* nv = Viewer()) nv->pace = pace;
        return;
    }
    const float pace = v ? (v->paused ? 0.0f : v->pace) : 1.0f;
    bool played = false;
    if (m_playing && pace > 0.0f) {
        // The pace turns real time into recorded time; each recorded frame plays whole once its length
        // is due, at most four in one shown frame (a slow machine falls behind rather than stalls).
        m_paceClock += static_cast<double>(realDelta) * pace;
        for (int i = 0; i < 4 && m_playing; ++i) {
            float next = 0.0f;
            if (!PeekFrame(next)) {
                float dt = 0.0f;
                PlaybackFrame(dt);  // ends the playback (and applies what came after the last frame)
                break;
            }
            // The small allowance keeps accumulated rounding from putting off by one shown frame a
            // recorded frame that is exactly due.
            if (m_paceClock + 1e-9 < next) break;
            float dt = 0.0f;
            if (!PlaybackFrame(dt)) break;
            world.Frame(dt);
            m_paceClock -= dt;
            m_playedSeconds += dt;
            played = true;
        }
        // Time that could not be played is kept only up to half a second, so after a long stall
        // the playback does not race to catch up.
        if (m_paceClock > 0.5) m_paceClock = 0.5;
    }
    v = Viewer();
    // A recording without frames ends at once and never reaches frame 1; the second condition lets
    // the viewer begin in that case too.
    if (v && !m_viewerBegun && (m_frame >= 1 || !m_playing)) {
        // After the first recorded frame: the scene's starts (which read the player's settings) have run.
        v->Begin();
        m_viewerBegun = true;
    }
    if (v) {
        v->finished = !m_playing;
        v->secondsPlayed = static_cast<float>(m_playedSeconds);
        v->secondsTotal = static_cast<float>(m_totalSeconds);
        // A recording of no length counts as fully played, which also avoids dividing by zero.
        v->progress = m_totalSeconds > 0.0 ? static_cast<float>(m_playedSeconds / m_totalSeconds) : 1.0f;
    }
    // When no recorded frame was due, or playback is paused or over, the world is held and the
    // viewer gets its tick from here. The viewer is looked up again inside the callback rather
    // than captured.
    if (!played) world.HeldFrame(realDelta, [this, realDelta] {
        if (ReplayViewer* viewer = Viewer()) viewer->Tick(realDelta);
    });
}

// ---- console ----------------------------------------------------------------------------------

void AddReplayCommands(GameApp& app, eng::AutomationConsole& console) {
    ReplaySystem* rs = app.world().GetSystem<ReplaySystem>();
    if (!rs) return;
    console.AddCommand("hash", [rs, &app](const nlohmann::json&) -> nlohmann::json {
        auto* physics = app.world().GetSystem<eng::PhysicsSystem>();
        // The hash is computed from the bodies as they are now, so it also shows changes made
        // since the last step; "replay.state" reports the one stored after that step.
        const std::uint64_t now = physics ? eng::PhysicsStateHash(*physics) : 0;
        return {{"ok", true},
                {"hash", Hex(now)},
                {"step", rs->steps()},
                {"bodies", physics ? physics->bodyCount() : 0},
                {"recording", rs->recording()},
                {"automatic", rs->recordingAutomatically()},
                {"playing", rs->playing()},
                {"presenting", rs->presenting()}};
    });
    console.AddCommand("record.start", [rs, &app](const nlohmann::json& req) -> nlohmann::json {
        std::uint64_t seed = 0;
        if (req.contains("seed")) {
            // A negative or fractional seed, such as -1 or 2.5, is refused here before the map is
            // restarted.
            if (!req["seed"].is_number_unsigned()) return {{"ok", false}, {"error", "\"seed\" must be a whole number >= 0"}};
            seed = req["seed"].get<std::uint64_t>();
        } else {
            seed = static_cast<std::uint64_t>(app.world().random.Range(0, 999999999));
        }
        std::string error;
        if (!rs->StartRecording(seed, error)) return {{"ok", false}, {"error", error}};
        return {{"ok", true}, {"seed", seed}};
    });
    console.AddCommand("record.stop", [rs](const nlohmann::json& req) -> nlohmann::json {
        if (!rs->recording()) return {{"ok", false}, {"error", "nothing is being recorded"}};
        // The recording ends before the path is looked at, so a bad path or a failed write reports
        // an error but the demolition is still kept as the last one.
        const ReplayData d = rs->StopRecording();
        const std::string bytes = EncodeReplay(d);
        nlohmann::json out{{"ok", true},       {"steps", d.steps},         {"hash", Hex(d.endHash)},
                           {"frames", d.frameCount()}, {"events", d.events.size()}, {"bytes", bytes.size()},
                           {"seed", d.seed}};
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
            // A recording in progress is closed first and so becomes the one played. With a path
            // given, the file is loaded here and BeginPlayback does the closing.
            if (rs->recording()) rs->StopRecording();
            if (rs->last().frames.empty()) return {{"ok", false}, {"error", "no demolition has been recorded yet"}};
            d = rs->last();
        }
        return rs->PlayToEnd(d, req.value("hashes", false));
    });
    // The viewer's state, and the hashes of the playback shown (or of the recording being made).
    console.AddCommand("replay.state", [rs](const nlohmann::json& req) -> nlohmann::json {
        nlohmann::json out{{"ok", true},
                           {"presenting", rs->presenting()},
                           {"playing", rs->playing()},
                           {"recording", rs->recording()},
                           {"steps", rs->steps()},
                           {"hash", Hex(rs->hash())},
                           {"lastFrames", rs->last().frameCount()},
                           {"lastSteps", rs->last().steps},
                           {"lastHash", Hex(rs->last().endHash)},
                           {"lastPath", rs->lastPath()}};
        if (req.value("hashes", false)) {
            nlohmann::json h = nlohmann::json::array();
            for (std::uint64_t v : rs->stepHashes()) h.push_back(Hex(v));
            out["hashes"] = std::move(h);
        }
        return out;
    });
}

// Returns 0 only for a playback that matches its recording. A file that cannot be loaded, a scene
// that cannot start and a differing result all return 1, with the first two explained on the error
// stream.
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
